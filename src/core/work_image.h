// SPDX-License-Identifier: MIT
// The pipeline's working image. A large image stays a lazy libvips pipeline on top of the input:
// each placed layer computes and replaces only the patch it covers, so a layer costs in
// proportion to its own area and the result streams straight into an encoder. A small image
// (a preview) is converted into memory once and drawn on in place, which is cheaper there.
#pragma once

#include "core/vips_glue.h"

#include <functional>

class WorkImage {
public:
    // Above this many pixels the image stays lazy.
    static constexpr long long IN_MEMORY_PIXELS = 4'000'000;

    // The input converted to RGBA; `image` itself is never modified.
    explicit WorkImage(const vips::VImage& image);

    int width() const { return _width; }
    int height() const { return _height; }

    // Source-over of an 8-bit RGBA layer with its top-left corner at x, y. The layer may lie
    // partly or wholly outside; only the part inside is computed and drawn.
    void composite(const vips::VImage& layer, int x, int y);

    // Lets `draw` change every pixel in place, for a layer that covers the whole image.
    void draw_all(const std::function<void(vips_glue::RgbaPixels&)>& draw);

    // The composited image; the WorkImage is spent afterwards.
    vips::VImage take_result();

private:
    int _width = 0;
    int _height = 0;
    vips::VImage _lazy;            // when large
    vips_glue::RgbaPixels _pixels; // when small, or once a layer covered everything
};
