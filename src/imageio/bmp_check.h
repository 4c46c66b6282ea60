// SPDX-License-Identifier: MIT
// Qt's BMP reader accepts truncated files and fills the missing rows with black; this reads
// the header itself and checks that the pixel data it announces is really there.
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

} // namespace bmp_check
