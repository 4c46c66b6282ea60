// SPDX-License-Identifier: MIT
#include "batch/staged_file.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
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

// Creates a new file that no one else can have open; 0666 so the umask decides the final
// permissions, as for any file the user creates.
int _create_temp(const QString& dir, QString& temp) {
    for (int attempt = 0;; ++attempt) {
        temp = QDir(dir).filePath(
            QStringLiteral(".tessarin-%1.part")
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        const int fd = ::open(QFile::encodeName(temp).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || attempt == 8) return fd;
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

} // namespace

StagedFile::StagedFile(const QString& dir) : _dir(dir) {
    _fd = _create_temp(dir, _temp);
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
    if (_fd >= 0) ::close(_fd);
    if (!_temp.isEmpty()) ::unlink(QFile::encodeName(_temp).constData());
}

void StagedFile::_fail_write(int err) {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    ::unlink(QFile::encodeName(_temp).constData());
    _temp.clear();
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
    if (::fdatasync(_fd) != 0) _fail_write(errno);
    const int fd = _fd;
    _fd = -1;
    if (::close(fd) != 0) _fail_write(errno);
}

bool StagedFile::place(const QString& path, bool replace) {
    if (_fd >= 0) finish();
    const QByteArray from = QFile::encodeName(_temp);
    const QByteArray to = QFile::encodeName(path);
    const int err = replace ? (::rename(from.constData(), to.constData()) == 0 ? 0 : errno)
                            : _rename_noreplace(from, to);
    if (err == EEXIST && !replace) return false;
    if (err != 0) _fail(QStringLiteral("cannot write"), path, err);
    _temp.clear();
    return true;
}
