// SPDX-License-Identifier: MIT
// Layers composited over an image as it streams past: each strip that an encoder pulls is
// computed from the source strip and the layers crossing it, so neither the image nor a layer
// the size of the image is ever held whole. Strips no layer touches pass through uncopied.
#pragma once

#include "imageio/vips_include.h"

#include <QRect>
#include <memory>
#include <vector>

namespace stream_composite {

// One layer; read by several threads at once, so nothing in it may change once built.
class Layer {
public:
    virtual ~Layer() = default;
    // The part of the image the layer may change (already clipped to the image).
    virtual QRect bounds() const = 0;
    // Whether the layer may change a pixel of `area`; a strip it leaves alone is not copied.
    virtual bool draws_in(const QRect& area) const { return bounds().intersects(area); }
    // Source-over of the layer onto pixels x0 to x1 - 1 of image row y, which lie within
    // bounds(); `row` points at pixel x0. `bands` is 4 (RGBA) or 3 (opaque colour only).
    virtual void over_row(unsigned char* row, int bands, int y, int x0, int x1) const = 0;
};

using Layers = std::vector<std::shared_ptr<const Layer>>;

// An 8-bit RGBA block with its top-left corner at x, y of an image of `image_size`; nullptr
// when no part of it falls inside.
std::shared_ptr<const Layer> stamp(const vips::VImage& block, int x, int y, QSize image_size);

// The layer over a whole image in memory: `width` pixels a row, tightly packed, `bands` bytes each.
void draw(const Layer& layer, unsigned char* pixels, int width, int bands);

// `base` (8-bit, 3 or 4 bands) with `layers` composited in order, computed strip by strip as
// it is read; `base` itself when there are no layers. Keeps `base` and the layers alive.
vips::VImage composite(const vips::VImage& base, Layers layers);

} // namespace stream_composite
