// SPDX-License-Identifier: MIT
// The pipeline's working image: a private RGBA buffer that layers are composited into in place,
// so that each layer costs in proportion to its own area and pixels outside it stay untouched.
#pragma once

#include "core/vips_include.h"
#include <QRect>
#include <glib.h>
#include <memory>

class WorkImage {
public:
    // Converts `image` to RGBA into a buffer of its own; `image` is never modified.
    explicit WorkImage(const vips::VImage& image);

    int width() const { return _width; }
    int height() const { return _height; }

    // Source-over of an 8-bit RGBA layer with its top-left corner at x, y. The layer may lie
    // partly or wholly outside; only the part inside is drawn.
    void composite(const vips::VImage& layer, int x, int y);

    // Hands the buffer over as an RGBA image; the WorkImage is empty afterwards.
    vips::VImage release();

private:
    struct GFree {
        void operator()(void* p) const { g_free(p); }
    };
    std::unique_ptr<unsigned char, GFree> _pixels;
    size_t _size = 0;
    int _width = 0;
    int _height = 0;
};
