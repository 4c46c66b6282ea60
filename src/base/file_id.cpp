// SPDX-License-Identifier: MIT
#include "base/file_id.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace file_id {

std::optional<FileId> of(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::optional<FileStamp> stamp(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{{st.st_dev, st.st_ino},
                     qint64(st.st_size),
                     qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

std::optional<EntryKey> entry(const QString& path) {
    const QFileInfo info(path);
    const std::optional<FileId> dir = of(info.absolutePath());
    if (!dir) return std::nullopt;
    return EntryKey{*dir, info.fileName()};
}

} // namespace file_id
