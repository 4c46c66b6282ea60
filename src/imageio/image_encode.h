// SPDX-License-Identifier: MIT
// Encoding of finished composites into the output formats.
#pragma once

#include "imageio/vips_include.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace image_encode {

// Whether the output format of the extension (lower case, with its dot) keeps the alpha band.
bool keeps_alpha(const QString& ext);

// Encodes an 8-bit RGBA image by the output extension (lower case, with its dot), or its three
// colour bands alone where the format drops alpha:
//   ".jpg", ".jpeg"  the three colour bands as they are (alpha dropped, nothing blended), JPEG
//   ".png"           RGBA PNG
//   ".bmp"           the colour bands, 24-bit BMP
//   ".webp"          RGBA WEBP, lossy
//   ".avif"          RGBA AVIF (AV1 in HEIF), lossy
//   ".jxl"           RGBA JPEG XL, lossy
// `quality` (1 to 100) applies to JPEG, WEBP, AVIF and JPEG XL. Nothing but pixels is written:
// no metadata, no resolution; unless `keep_metadata`, when the image's EXIF, XMP, IPTC (JPEG
// only), colour profile and resolution go into JPEG, PNG and WEBP files, its EXIF and colour
// profile into AVIF files (libvips 8.14 writes no XMP there) and its colour profile into JPEG XL
// files. Throws a std::exception for another
// extension or when encoding fails.
QByteArray encode_image(const vips::VImage& rgba, const QString& ext, int quality,
                        bool keep_metadata = false);

// encode_image handing the bytes to `sink` in order; a JPEG as the encoder produces them, so
// that it is never held whole in memory. Throws like encode_image, and what `sink` throws.
using Sink = std::function<void(const char* data, qsizetype size)>;
void encode_image_to(const vips::VImage& rgba, const QString& ext, int quality, bool keep_metadata,
                     const Sink& sink);

} // namespace image_encode
