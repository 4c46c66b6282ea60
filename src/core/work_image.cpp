// SPDX-License-Identifier: MIT
#include "core/work_image.h"

#include "core/pixel_math.h"

#include <QRect>
#include <cstring>

using vips::VImage;
using vips_glue::RgbaPixels;

namespace {

// Source-over of `layer` (from its pixel lx, ly on) onto a w x h area of `target` at tx, ty.
void over_area(RgbaPixels& target, int tx, int ty, const VImage& layer, int lx, int ly, int w,
               int h) {
    RgbaPixels computed; // only for a layer that is not in memory
    const unsigned char* src = vips_glue::memory_pixels(layer);
    if (!src) {
        computed = vips_glue::read_pixels(layer);
        src = computed.data.get();
    }
    const size_t stride = static_cast<size_t>(layer.width()) * 4;
    for (int row = 0; row < h; ++row) {
        const unsigned char* s = src + (ly + row) * stride + static_cast<size_t>(lx) * 4;
        unsigned char* d = target.pixel(tx, ty + row);
        for (int col = 0; col < w; ++col, s += 4, d += 4)
            pixel_math::over(d, s);
    }
}

// 8-bit sRGB or RGBA pixels that are in memory already: converted by a plain loop, without
// waking libvips' worker threads (which, on a busy machine, costs more than the loop).
bool copy_plain(const VImage& image, RgbaPixels& out) {
    const unsigned char* src = vips_glue::memory_pixels(image);
    if (!src || image.format() != VIPS_FORMAT_UCHAR ||
        image.interpretation() != VIPS_INTERPRETATION_sRGB ||
        (image.bands() != 3 && image.bands() != 4))
        return false;
    const size_t pixels = static_cast<size_t>(out.width) * out.height;
    unsigned char* dst = out.data.get();
    if (image.bands() == 4) {
        std::memcpy(dst, src, pixels * 4);
        return true;
    }
    for (size_t i = 0; i < pixels; ++i, src += 3, dst += 4)
        dst[0] = src[0], dst[1] = src[1], dst[2] = src[2], dst[3] = 255;
    return true;
}

} // namespace

WorkImage::WorkImage(const VImage& image) : _width(image.width()), _height(image.height()) {
    if (static_cast<long long>(_width) * _height > IN_MEMORY_PIXELS) {
        _lazy = vips_glue::to_rgba(image);
        return;
    }
    // Always a buffer of our own, so the input is never drawn on.
    RgbaPixels own(_width, _height);
    if (copy_plain(image, own)) {
        _pixels = std::move(own);
        return;
    }
    size_t size = 0;
    _pixels.data.reset(
        static_cast<unsigned char*>(vips_glue::to_rgba(image).write_to_memory(&size)));
    _pixels.width = _width;
    _pixels.height = _height;
}

void WorkImage::composite(const VImage& layer, int x, int y) {
    // Far-off positions (custom centres are not bounded) must not overflow QRect's edges.
    if (x >= _width || y >= _height || static_cast<long long>(x) + layer.width() <= 0 ||
        static_cast<long long>(y) + layer.height() <= 0)
        return;
    const QRect visible = QRect(x, y, layer.width(), layer.height()) & QRect(0, 0, _width, _height);
    if (_pixels.data) {
        over_area(_pixels, visible.x(), visible.y(), layer, visible.x() - x, visible.y() - y,
                  visible.width(), visible.height());
        return;
    }
    RgbaPixels patch = vips_glue::read_pixels(
        _lazy.crop(visible.x(), visible.y(), visible.width(), visible.height()));
    over_area(patch, 0, 0, layer, visible.x() - x, visible.y() - y, visible.width(),
              visible.height());
    _lazy = _lazy.insert(vips_glue::to_image(std::move(patch)), visible.x(), visible.y());
}

void WorkImage::draw_all(const std::function<void(RgbaPixels&)>& draw) {
    if (!_pixels.data) {
        size_t size = 0;
        _pixels.data.reset(static_cast<unsigned char*>(_lazy.write_to_memory(&size)));
        _pixels.width = _width;
        _pixels.height = _height;
        _lazy = VImage();
    }
    draw(_pixels);
}

VImage WorkImage::take_result() {
    return _pixels.data ? vips_glue::to_image(std::move(_pixels)) : _lazy;
}
