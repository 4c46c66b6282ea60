// SPDX-License-Identifier: MIT
// What a photo tells about itself for the text tokens: its EXIF capture date, camera and lens,
// and its upright size.
#pragma once

#include "imageio/vips_include.h"
#include "model/tokens.h"

#include <QByteArray>
#include <QString>

namespace photo_facts {

// The facts of a decoded (upright) image: its EXIF block as the loader kept it, and its size.
tokens::PhotoFacts of_image(const vips::VImage& image);

// The facts of the file at `path`, from its header alone; blank facts when it cannot be read.
tokens::PhotoFacts read(const QString& path);

// The EXIF texts of a TIFF-structured block (with or without the leading "Exif\0\0"): Make,
// Model and DateTime of the first directory, DateTimeOriginal (preferred) and LensModel of the
// EXIF directory. Damaged parts give blanks; the size is left empty.
tokens::PhotoFacts parse_exif(const QByteArray& block);

} // namespace photo_facts
