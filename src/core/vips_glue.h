// SPDX-License-Identifier: MIT
// Small conversions between libvips and the engine's conventions (8-bit sRGB with alpha).
#pragma once

#include "core/vips_include.h"
#include <QString>

namespace vips_glue {

// Any decoded image (grey, palette, 16-bit, CMYK, with or without alpha) as 8-bit sRGB with an
// alpha band, opaque where the source had none. Lazy; the source is never modified.
vips::VImage to_rgba(const vips::VImage& image);

// Tags an image as sRGB so that colour-aware operations accept it.
vips::VImage tag_srgb(const vips::VImage& image);

// A new RGBA image holding a copy of `width` x `height` tightly packed RGBA bytes.
vips::VImage from_rgba_bytes(const unsigned char* data, int width, int height);

// libvips' message for a failed call, lines joined; clears its global error buffer so that a
// later failure does not repeat this one.
QString error_text(const vips::VError& error);

} // namespace vips_glue
