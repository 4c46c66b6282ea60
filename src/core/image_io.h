// SPDX-License-Identifier: MIT
// Decoding of the six accepted input formats, recognised by content.
#pragma once

#include "core/vips_include.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace image_io {

// Images above this many pixels are refused before decoding.
inline constexpr qint64 MAX_PIXELS = 178'956'970;

// Raised for anything that cannot be decoded; what() names the file and the cause.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Starts libvips once per process (idempotent, thread-safe): untrusted loaders blocked,
// operation cache bounded. Every entry point calls it before touching an image.
void init_vips();

// Fully decodes JPEG, PNG, BMP, WEBP, TIFF or GIF (first frame) into memory; no orientation
// tag is applied. Truncated or corrupt data, other formats and oversized images throw ImageError.
vips::VImage decode_image(const QString& path);

// The image as PNG bytes (RGBA stays RGBA). Throws ImageError.
QByteArray encode_png(const vips::VImage& image);

} // namespace image_io
