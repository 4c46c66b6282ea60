// SPDX-License-Identifier: MIT
// The tiled layer drawn straight onto the image: the d x d square of tiles is never allocated,
// and only the pixels that survive the crop are computed, each exactly as rotating the whole
// square, cutting out its centre and compositing the result would give it.
#pragma once

#include "base/pixel_math.h"
#include "imageio/vips_glue.h"

#include <QPointF>
#include <QSize>
#include <array>
#include <vector>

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

// Where the tiles go. At full resolution (scale 1.0) every block size + spacing pixels. A render
// at another scale follows the full-resolution grid instead, so that its tiles sit where the
// output's do: the grid of a `full_block` sized block on the canvas the scale gives back, its
// positions multiplied by the scale and not rounded, each reduced block placed with its ink
// centre (ink_centre) on the scaled `full_centre`.
struct Grid {
    int spacing = 0; // at full resolution
    double scale = 1.0;
    QSize full_block;    // the block at full resolution; unused at scale 1.0
    QPointF full_centre; // its ink_centre
};

// The alpha-weighted centre of a block's pixels, in pixel-index coordinates (the centre of the
// block when it is blank).
QPointF ink_centre(const vips::VImage& block);

// The block made ready once (its pixels pasted and premultiplied) for drawing the tiles of one
// layer band after band; see draw_tiles.
class Tiles {
public:
    Tiles(const vips::VImage& block, const Grid& grid, double angle, int opacity);
    void draw(vips_glue::RgbaPixels& target, Mode mode = Mode::Over, Band band = {}) const;

private:
    Grid _grid;
    double _angle;
    std::array<unsigned char, 256> _alpha;
    QSize _block;
    bool _reduced = false, _straight = false;
    vips_glue::RgbaPixels _pixels; // pasted at full resolution, as read when reduced
    QPointF _centre;               // ink centre of a reduced block
    std::vector<pixel_math::Float4> _premultiplied;
    std::vector<unsigned char> _clear; // of each 4 x 4 window of a turned tile
};

// Draws the tiles of `block` (on `grid`, turned clockwise by `angle` about the square's centre,
// alpha scaled by `opacity` percent) onto `target`, which holds the rows of `band`. Spacing
// below 0 throws std::invalid_argument: tiles must not overlap.
void draw_tiles(vips_glue::RgbaPixels& target, const vips::VImage& block, const Grid& grid,
                double angle, int opacity, Mode mode = Mode::Over, Band band = {});

} // namespace tile_layer
