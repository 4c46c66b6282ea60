// SPDX-License-Identifier: MIT
// Qt's BMP reader accepts truncated files and fills the missing rows with black, and misreads
// some valid ones; this reads the header itself, checks that the pixel data it announces is
// really there, and rewrites what Qt would misread.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>

namespace bmp_check {

// Width and height as the header gives them (height unsigned); nullopt for a short header.
std::optional<QSize> dimensions(const QByteArray& file);

// Empty when the file holds all its pixel data, else the cause (e.g. "truncated BMP data").
// Only the data size is checked; Qt reports bad contents itself. Run-length data far too short
// to code the pixels the header claims is refused too.
QString missing_data(const QByteArray& file);

// Empty when Qt's reader decodes this kind of BMP, else why not, starting "unsupported BMP": a
// bit depth, a compression or a header size it does not read, or run-length data stored
// top-down (which the format does not allow).
QString unsupported(const QByteArray& file);

// The file as Qt's reader decodes it the way other readers do. An OS/2 version 1 file with a
// palette is rewritten with a Windows header: Qt reads its palette as if it were always full,
// and takes pixel bytes for colours when it is shorter. Entries the file lacks are black. Other
// files come back as they are.
QByteArray normalised(const QByteArray& file);

} // namespace bmp_check
