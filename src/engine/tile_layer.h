// SPDX-License-Identifier: MIT
// The tiled layer drawn straight onto the image: the d x d square of tiles is never allocated,
// and only the pixels that survive the crop are computed, each exactly as rotating the whole
// square, cutting out its centre and compositing the result would give it.
#pragma once

#include "imageio/vips_glue.h"

#include <QSize>

namespace tile_layer {

enum class Mode {
    Over,   // composite the tiles over the target
    Replace // store the tile pixels as they are (the target is transparent)
};

// Rows `first_row` on of a canvas of `canvas` size; an empty canvas means the target is the
// whole canvas.
struct Band {
    QSize canvas;
    int first_row = 0;
};

// Draws the tiles of `block` (every block size + spacing pixels, turned clockwise by `angle`
// about the square's centre, alpha scaled by `opacity` percent) onto `target`, which holds the
// rows of `band`. Spacing below 0 throws std::invalid_argument: tiles must not overlap.
void draw_tiles(vips_glue::RgbaPixels& target, const vips::VImage& block, int spacing, double angle,
                int opacity, Mode mode = Mode::Over, Band band = {});

} // namespace tile_layer
