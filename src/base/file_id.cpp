// SPDX-License-Identifier: MIT
#include "base/file_id.h"

#include "base/file_names.h"

#include <QDir>
#include <sys/stat.h>

namespace file_id {

// An empty path gives nullopt without calling stat. stat follows symbolic links, so a link and its
// target share one id.
std::optional<FileId> of(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(file_names::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// Adds size and modification time in nanoseconds to the id, so a rewrite in place changes the
// stamp even at equal size.
std::optional<FileStamp> stamp(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(file_names::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{{st.st_dev, st.st_ino},
                     qint64(st.st_size),
                     qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Keys the entry by its parent folder's id plus its last name. "/x" has its slash at 0, so the
// parent is "/". A trailing slash leaves an empty name.
std::optional<EntryKey> entry(const QString& path) {
    // Not cleaned: the system resolves a ".." after a symbolic link, where text cannot.
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    const qsizetype slash = absolute.lastIndexOf(u'/');
    const std::optional<FileId> dir = of(slash == 0 ? QStringLiteral("/") : absolute.left(slash));
    if (!dir) return std::nullopt;
    return EntryKey{*dir, absolute.mid(slash + 1)};
}

} // namespace file_id
