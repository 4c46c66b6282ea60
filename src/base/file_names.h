// SPDX-License-Identifier: MIT
// File names that are not valid UTF-8 (a Latin-1 "é" written by an old camera or archive). Qt
// decodes names as UTF-8 and can open no such name, so two spellings exist:
// - the exact one, for the batch and the CLI: valid UTF-8 decoded, every other byte b kept as
//   the lone surrogate U+DC00 + b, so encode() gives back the very bytes; system calls on such
//   paths take encode(path), never Qt's file classes;
// - the readable one, for people and the window: every undecodable byte as \xHH. It opens
//   nothing, so a file listed under it fails by name instead of vanishing.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace file_names {

enum class Spelling { Readable, Exact };

// The names in `dir` (without "." and ".."), unsorted; empty when it cannot be read.
QStringList entries(const QString& dir, Spelling spelling = Spelling::Readable);

// `raw` as text: valid UTF-8 decoded, every other byte as \xHH (upper-case hex).
QString readable(const QByteArray& raw);

// The exact spelling of `raw`, and back.
QString decode(const QByteArray& raw);
QByteArray encode(const QString& path);

// An exact path as people read it: readable(encode(path)).
QString shown(const QString& path);

// `path` made absolute against the current folder and cleaned, as text only: Qt's file classes
// would pass the name through its UTF-8 form and lose the bytes of an exact spelling.
QString absolute(const QString& path);

// The folder part of a clean absolute `path` ("/" for a name in the root).
QString folder_of(const QString& path);

// What is at `path` (following symbolic links), by its bytes.
enum class Kind { Missing, File, Folder, Other };
Kind kind(const QString& path);

// Opens `file` on `path` for reading, by the path's bytes; empty on success, else the system's
// reason.
QString open_for_reading(QFile& file, const QString& path);

// Something at `path`, a dangling symbolic link included.
bool exists_or_link(const QString& path);

} // namespace file_names
