// SPDX-License-Identifier: MIT
// What the decoder will make of a file's size, read from its header alone: the orientation tag
// it applies, and the size the picture then has.
#pragma once

#include <QSize>
#include <QString>

namespace image_header {

// The EXIF orientation (1 to 8) that decoding applies to the file at `path`; 1 when there is
// none, the value is out of range, or the file cannot be read.
int orientation(const QString& path);

// `stored` (width and height as the file's header gives them, e.g. from QImageReader::size) as
// the decoded picture has them: swapped for orientations 5 to 8, which turn it a quarter.
QSize upright_size(const QString& path, QSize stored);

} // namespace image_header
