// SPDX-License-Identifier: MIT
// Output files that appear complete or not at all.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Bytes written in full to a file without a name in the target folder (O_TMPFILE), which is
// linked under its final name once complete: a failed, abandoned or killed write never leaves a
// truncated or stray file behind. Where the file system cannot make nameless files the file is
// staged under a hidden name (".tessarin-<16 hex digits>.part"), locked while its writer lives,
// and remove_stale() clears what a killed run left.
class StagedFile {
public:
    // A new, empty staged file in `dir`, to be filled by append() and closed by finish().
    // Throws std::runtime_error naming the folder and the system's reason when that is impossible.
    explicit StagedFile(const QString& dir);
    // A staged file in `dir` holding `data`, finished.
    StagedFile(const QString& dir, const QByteArray& data);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Adds bytes at the end; the system starts writing them out to disk at once, so that
    // finish() has little left to wait for. Throws std::runtime_error.
    void append(const char* data, qsizetype size);
    // Flushes the file to disk. Throws std::runtime_error.
    void finish();

    // Puts the file, finished first if need be, at `path` (in the same folder). With `replace` an
    // existing file is replaced atomically. Without it nothing existing is ever replaced: returns
    // false when path is taken at that moment, and the file stays staged for another name. Throws
    // std::runtime_error on other failures.
    bool place(const QString& path, bool replace);

    // The system's reason why `dir` cannot take a staged file; empty when it can.
    static QString cannot_stage_in(const QString& dir);

    // Removes the hidden staging files in `dir` that no living writer holds and that were last
    // written before `run_start`: what a killed run left where nameless files are not available.
    static void remove_stale(const QString& dir, const QDateTime& run_start);

private:
    [[noreturn]] void _fail_write(int err);
    int _link_as(const QByteArray& to) const;
    void _close();

    QString _dir;
    QString _temp; // the hidden name; empty for a nameless file, and once placed
    int _fd = -1;  // open until placed or dropped
    bool _synced = false;
    qint64 _written = 0; // bytes appended
    qint64 _flushed = 0; // bytes whose write-out has been started
};
