// SPDX-License-Identifier: MIT
// Output files that appear complete or not at all.
#pragma once

#include <QByteArray>
#include <QString>

// Bytes written in full under a hidden temporary name in the target folder, then moved into place
// by a rename, so a failed or abandoned write never leaves a truncated file behind. An unplaced
// file is removed on destruction.
class StagedFile {
public:
    // Writes `data` to a new temporary file in `dir` and flushes it to disk. Throws
    // std::runtime_error naming the folder and the system's reason when that is impossible.
    StagedFile(const QString& dir, const QByteArray& data);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Moves the file to `path` (in the same folder). With `replace` an existing file is replaced
    // atomically. Without it nothing existing is ever replaced: returns false when path is taken
    // at that moment, and the file stays staged for another name. Throws std::runtime_error on
    // other failures.
    bool place(const QString& path, bool replace);

private:
    QString _temp; // empty once placed
};
