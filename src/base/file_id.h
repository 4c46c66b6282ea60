// SPDX-License-Identifier: MIT
// Files known by what they are on disk rather than by how their path is spelled: a hard link, a
// path through a symbolic link and a ".." spelling all name the same file.
#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace file_id {

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// A file's identity with its size and modification time: what a cache of something made from
// the file is keyed by, so that an edit or a replacement under the same name is noticed.
struct FileStamp {
    FileId id;
    qint64 size = 0;
    qint64 mtime_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// A name in a folder, whether or not a file exists there yet.
struct EntryKey {
    FileId dir;
    QString name;
    bool operator==(const EntryKey&) const = default;
};

// The file `path` leads to, links followed; nullopt when there is none.
std::optional<FileId> of(const QString& path);

// One stat of `path`, links followed; nullopt when there is no file.
std::optional<FileStamp> stamp(const QString& path);

// The folder `path` lies in (links followed) and its last name; nullopt when that folder does
// not exist. Names are compared as they are spelled: a case-insensitive file system may hold one
// file under two keys.
std::optional<EntryKey> entry(const QString& path);

inline size_t qHash(const FileId& id, size_t seed = 0) {
    return qHashMulti(seed, quint64(id.device), quint64(id.inode));
}

inline size_t qHash(const EntryKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.dir, key.name);
}

} // namespace file_id
