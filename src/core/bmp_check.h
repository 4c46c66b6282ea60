// SPDX-License-Identifier: MIT
// Qt's BMP reader accepts truncated files and fills the missing rows with black; this checks
// that the pixel data the header announces is really there.
#pragma once

#include <QByteArray>
#include <QString>

namespace bmp_check {

// Empty when the file holds all its pixel data, else the cause (e.g. "truncated BMP data").
// Only the data size is checked; Qt reports bad contents itself.
QString missing_data(const QByteArray& file);

} // namespace bmp_check
