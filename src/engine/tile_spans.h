// SPDX-License-Identifier: MIT
// The tiled text layer of a large image, kept as the runs of pixels it draws (most of the image
// lies between the tiles) and computed once per canvas size and tile pattern: a batch of photos
// of one size shares one.
#pragma once

#include "engine/stream_composite.h"
#include "engine/tile_layer.h"

#include <QSize>

namespace tile_spans {

// The layer tile_layer::draw_tiles draws on a canvas of `canvas` size, from a small process-wide
// cache keyed by the canvas size, the block's pixels, the grid, the angle and the opacity.
// Threads asking for the same layer at once wait for one computation. Throws what draw_tiles
// throws.
std::shared_ptr<const stream_composite::Layer> layer(QSize canvas, const vips::VImage& block,
                                                     const tile_layer::Grid& grid, double angle,
                                                     int opacity);

} // namespace tile_spans
