// SPDX-License-Identifier: MIT
// The pipeline's working image. A large image stays a lazy libvips pipeline on top of the input:
// the layers are collected and composited strip by strip as the result is read, only over the
// rows and columns they cover, so the result streams straight from the decoder into an encoder.
// A small image (a preview) is converted into memory once and drawn on in place, which is
// cheaper there.
#pragma once

#include "engine/stream_composite.h"
#include "engine/tile_layer.h"
#include "imageio/vips_glue.h"

class WorkImage {
public:
    // Above this many pixels the image stays lazy.
    static constexpr long long IN_MEMORY_PIXELS = 4'000'000;

    // The input converted to RGBA; `image` itself is never modified. With `keep_alpha` false (for
    // an output that drops the alpha band), a large image without transparency stays three bands:
    // the colour values are the same. With `stream`, any image stays lazy: an output read once by
    // an encoder then never holds the picture whole.
    explicit WorkImage(const vips::VImage& image, bool keep_alpha = true, bool stream = false);

    int width() const { return _width; }
    int height() const { return _height; }

    // Source-over of an 8-bit RGBA layer with its top-left corner at x, y. The layer may lie
    // partly or wholly outside; only the part inside is drawn.
    void composite(const vips::VImage& layer, int x, int y);

    // Source-over of the tiled layer of `block` (see tile_layer::draw_tiles) over the whole image.
    void tile(const vips::VImage& block, const tile_layer::Grid& grid, double angle, int opacity);

    // The composited image; the WorkImage is spent afterwards.
    vips::VImage take_result();

private:
    void add(std::shared_ptr<const stream_composite::Layer> layer);

    int _width = 0;
    int _height = 0;
    vips::VImage _lazy;               // when large: the converted input
    stream_composite::Layers _layers; // when large: what goes over it, in order
    vips_glue::RgbaPixels _pixels;    // when small
};
