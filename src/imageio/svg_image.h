// SPDX-License-Identifier: MIT
// Vector logos (SVG) for the image layers, drawn by librsvg at exactly the size a layer needs.
// Photos never come here: libvips' own SVG loader stays blocked with its other untrusted
// loaders, and only the overlay cache reads layer files through this module.
#pragma once

#include "imageio/vips_include.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

namespace svg_image {

inline constexpr qint64 MAX_FILE_BYTES = 8LL * 1024 * 1024;
inline constexpr int MAX_DEPTH = 128; // elements inside one another
inline constexpr int MAX_ELEMENTS = 200'000;
inline constexpr double MAX_SIDE = 32767; // canvas and drawn size, pixels a side

// An SVG file read and checked, ready to draw at any size.
struct Drawing {
    QByteArray bytes;
    QSizeF size; // the canvas in pixels at 96 dpi (the viewBox's size when it gives none)
};

// True when the file's first bytes look like XML text rather than a raster format.
bool looks_like_svg(const QByteArray& head);

// Reads and checks `path`. Throws image_io::ImageError naming the file when it is larger than
// MAX_FILE_BYTES, is not well-formed SVG, declares entities, refers to anything outside itself
// (other files, addresses, style sheets; only "#id" references and embedded PNG or JPEG data
// are taken), nests deeper than MAX_DEPTH, holds more than MAX_ELEMENTS elements, or has no
// size or a canvas larger than MAX_SIDE on a side.
Drawing read(const QString& path);

// The drawing stretched onto `width` x `height` pixels: 8-bit RGBA, alpha not premultiplied,
// tagged sRGB. Throws image_io::ImageError (naming `path`) for a size over MAX_SIDE or a drawing
// librsvg refuses (for instance one that references too many elements).
vips::VImage render(const Drawing& drawing, int width, int height, const QString& path);

} // namespace svg_image
