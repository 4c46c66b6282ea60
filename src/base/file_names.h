// SPDX-License-Identifier: MIT
// Folder listings that lose no entry. Qt can only open names that are valid UTF-8; an entry whose
// name is not (a Latin-1 "é" written by an old camera or archive) is still listed, under a
// readable spelling that shows each undecodable byte as \xHH. That spelling opens nothing, so the
// file fails where it is used, by name, instead of vanishing.
#pragma once

#include <QString>
#include <QStringList>

namespace file_names {

// The names in `dir` (without "." and ".."), unsorted; empty when it cannot be read.
QStringList entries(const QString& dir);

// `raw` as text: valid UTF-8 decoded, every other byte as \xHH (upper-case hex).
QString readable(const QByteArray& raw);

} // namespace file_names
