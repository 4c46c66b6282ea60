// SPDX-License-Identifier: MIT
#include "batch/staged_file.h"

#include "base/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

QString _reason(int err) {
    return QString::fromStdString(std::generic_category().message(err));
}

[[noreturn]] void _fail(const QString& what, const QString& path, int err) {
    throw std::runtime_error(QStringLiteral("%1 %2: %3")
                                 .arg(what, QDir::toNativeSeparators(path), _reason(err))
                                 .toStdString());
}

QString _hidden_name(const QString& dir) {
    return QDir(dir).filePath(
        QStringLiteral(".tessarin-%1.part")
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
}

const QRegularExpression HIDDEN_NAME(QStringLiteral("^\\.tessarin-[0-9a-f]{16}\\.part$"));

// A file without a name in `dir`, or -1 with errno set. 0666: the umask decides the final
// permissions, as for any file the user creates.
int _create_nameless(const QString& dir) {
    return ::open(file_names::encode(dir).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// O_TMPFILE refused by the file system (EOPNOTSUPP) or unknown to the kernel (EISDIR).
bool _no_nameless_files(int err) {
    return err == EOPNOTSUPP || err == EISDIR;
}

// A new hidden file that no one else can have open, locked so that remove_stale() in another
// process leaves it alone while this one lives.
int _create_hidden(const QString& dir, QString& temp) {
    for (int attempt = 0;; ++attempt) {
        temp = _hidden_name(dir);
        const int fd = ::open(file_names::encode(temp).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST || attempt == 8) return fd;
    }
}

bool _write_all(int fd, const char* p, qsizetype left) {
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

// Write-out is started in steps of this size while the file grows.
constexpr qint64 FLUSH_STEP = 4 * 1024 * 1024;

// rename() that fails with EEXIST instead of replacing; file systems without RENAME_NOREPLACE
// get the same guarantee from link(), which never replaces either.
int _rename_noreplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (::link(from.constData(), to.constData()) != 0) return errno;
    ::unlink(from.constData());
    return 0;
}

// A nameless file in `dir`, else a hidden one named in `temp`; -1 with errno set.
int _create_staged(const QString& dir, QString& temp) {
    const int fd = _create_nameless(dir);
    return fd < 0 && _no_nameless_files(errno) ? _create_hidden(dir, temp) : fd;
}

} // namespace

StagedFile::StagedFile(const QString& dir) : _dir(dir) {
    _fd = _create_staged(dir, _temp);
    if (_fd < 0) {
        const int err = errno;
        _temp.clear();
        _fail(QStringLiteral("cannot write to"), dir, err);
    }
}

StagedFile::StagedFile(const QString& dir, const QByteArray& data) : StagedFile(dir) {
    append(data.constData(), data.size());
    finish();
}

StagedFile::~StagedFile() {
    if (!_temp.isEmpty()) ::unlink(file_names::encode(_temp).constData());
    _close();
}

void StagedFile::_close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

void StagedFile::_fail_write(int err) {
    if (!_temp.isEmpty()) ::unlink(file_names::encode(_temp).constData());
    _temp.clear();
    _close();
    _fail(QStringLiteral("cannot write to"), _dir, err);
}

void StagedFile::append(const char* data, qsizetype size) {
    if (!_write_all(_fd, data, size)) _fail_write(errno);
    _written += size;
    if (_written - _flushed >= FLUSH_STEP) {
        // Only a hint: a file system that cannot do it still writes the data out in finish().
        ::sync_file_range(_fd, _flushed, _written - _flushed, SYNC_FILE_RANGE_WRITE);
        _flushed = _written;
    }
}

void StagedFile::finish() {
    if (_synced) return;
    if (::fdatasync(_fd) != 0) _fail_write(errno);
    _synced = true;
}

// Gives the nameless file the name `to`; never replaces. 0 or the errno.
int StagedFile::_link_as(const QByteArray& to) const {
    // Linking by descriptor needs a capability ordinary users lack; /proc gives the same file.
    if (::linkat(_fd, "", AT_FDCWD, to.constData(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(_fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

bool StagedFile::place(const QString& path, bool replace) {
    finish();
    const QByteArray to = file_names::encode(path);
    int err = 0;
    if (!_temp.isEmpty()) {
        const QByteArray from = file_names::encode(_temp);
        err = replace ? (::rename(from.constData(), to.constData()) == 0 ? 0 : errno)
                      : _rename_noreplace(from, to);
    } else if (!replace) {
        err = _link_as(to);
    } else {
        // A link can only be made to a free name: a hidden one first, then renamed over the old
        // file, which stays whole until that moment.
        QString hidden;
        do {
            hidden = _hidden_name(_dir);
            err = _link_as(file_names::encode(hidden));
        } while (err == EEXIST);
        if (err == 0 && ::rename(file_names::encode(hidden).constData(), to.constData()) != 0) {
            err = errno;
            ::unlink(file_names::encode(hidden).constData());
        }
    }
    if (err == EEXIST && !replace) return false;
    if (err != 0) _fail(QStringLiteral("cannot write"), path, err);
    _temp.clear();
    _close();
    return true;
}

QString StagedFile::cannot_stage_in(const QString& dir) {
    QString temp;
    const int fd = _create_staged(dir, temp);
    if (fd < 0) return _reason(errno);
    if (!temp.isEmpty()) ::unlink(file_names::encode(temp).constData());
    ::close(fd);
    return {};
}

void StagedFile::remove_stale(const QString& dir, const QDateTime& run_start) {
    const QDir folder(dir);
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!HIDDEN_NAME.match(info.fileName()).hasMatch() || info.lastModified() >= run_start)
            continue;
        const QByteArray path = file_names::encode(info.filePath());
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // A living writer holds its lock; a killed one's went with it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.constData());
        ::close(fd);
    }
}
