// SPDX-License-Identifier: MIT
// What a photo tells about itself for the text tokens: its capture date, camera and lens, and
// its upright size.
#pragma once

#include "imageio/vips_include.h"
#include "model/tokens.h"

#include <QByteArray>
#include <QString>

namespace photo_facts {

// The facts of a decoded (upright) image, from the EXIF, XMP and IPTC blocks the loader kept
// (photo_metadata::facts), and its size.
tokens::PhotoFacts of_image(const vips::VImage& image);

// The facts of the file at `path`, from its header alone; blank facts when it cannot be read.
tokens::PhotoFacts read(const QString& path);

} // namespace photo_facts
