// SPDX-License-Identifier: MIT
// The accepted input formats, recognised by content, and their libvips loaders. Internal to
// decoding (image_io) and to header reading (image_header).
#pragma once

#include "imageio/vips_include.h"

#include <QByteArray>
#include <optional>

namespace image_formats {

// Heif covers HEIC and AVIF alike: libheif reads both, applying the rotation the container
// carries.
enum class Format { Jpeg, Png, Gif, Webp, Tiff, Bmp, Heif, Jxl };

// The format by the file's leading bytes (12 are enough); nullopt for anything else.
std::optional<Format> sniff(const QByteArray& leading);

// Opens the image lazily: the header is read, the pixels are not. Without fail_on libvips only
// warns about truncated or damaged data and fills in grey, so every loader fails on errors;
// JPEG at `jpeg_level`; JPEG scaled down by `shrink` (1, 2, 4 or 8) while decoding, WEBP by any
// `shrink` of 1 or more (its size rounded to nearest); `sequential`
// for a single pass from top to bottom. Not for BMP, which libvips has no loader for. Throws
// vips::VError.
vips::VImage open_lazily(Format format, const vips::VSource& source,
                         VipsFailOn jpeg_level = VIPS_FAIL_ON_WARNING, double shrink = 1,
                         bool sequential = false);

// The EXIF orientation the loader found, 1 when none or out of range.
int orientation(const vips::VImage& image);

} // namespace image_formats
