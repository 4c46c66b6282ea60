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
    // A new, empty temporary file in `dir`, to be filled by append() and closed by finish().
    // Throws std::runtime_error naming the folder and the system's reason when that is impossible.
    explicit StagedFile(const QString& dir);
    // A temporary file in `dir` holding `data`, finished.
    StagedFile(const QString& dir, const QByteArray& data);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Adds bytes at the end; the system starts writing them out to disk at once, so that
    // finish() has little left to wait for. Throws std::runtime_error.
    void append(const char* data, qsizetype size);
    // Flushes the file to disk and closes it. Throws std::runtime_error.
    void finish();

    // Moves the file, finished first if need be, to `path` (in the same folder). With `replace` an
    // existing file is replaced atomically. Without it nothing existing is ever replaced: returns
    // false when path is taken at that moment, and the file stays staged for another name. Throws
    // std::runtime_error on other failures.
    bool place(const QString& path, bool replace);

private:
    [[noreturn]] void _fail_write(int err);

    QString _dir;
    QString _temp;       // empty once placed
    int _fd = -1;        // open until finished
    qint64 _written = 0; // bytes appended
    qint64 _flushed = 0; // bytes whose write-out has been started
};
