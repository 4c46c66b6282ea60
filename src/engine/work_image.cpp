// SPDX-License-Identifier: MIT
#include "engine/work_image.h"

#include "engine/tile_spans.h"

#include <cstring>

using vips::VImage;
using vips_glue::RgbaPixels;

namespace {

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

WorkImage::WorkImage(const VImage& image, bool keep_alpha, bool stream)
    : _width(image.width()), _height(image.height()) {
    if (stream || static_cast<long long>(_width) * _height > IN_MEMORY_PIXELS) {
        _lazy = keep_alpha ? vips_glue::to_rgba(image) : vips_glue::to_srgb_bands(image);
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

void WorkImage::add(std::shared_ptr<const stream_composite::Layer> layer) {
    if (!layer) return;
    if (_pixels.data)
        stream_composite::draw(*layer, _pixels.data.get(), _width, 4);
    else
        _layers.push_back(std::move(layer));
}

void WorkImage::composite(const VImage& layer, int x, int y) {
    add(stream_composite::stamp(layer, x, y, {_width, _height}));
}

void WorkImage::tile(const VImage& block, const tile_layer::Grid& grid, double angle, int opacity) {
    if (_pixels.data) {
        tile_layer::draw_tiles(_pixels, block, grid, angle, opacity);
        return;
    }
    add(tile_spans::layer({_width, _height}, block, grid, angle, opacity));
}

VImage WorkImage::take_result() {
    if (_pixels.data) return vips_glue::to_image(std::move(_pixels));
    return stream_composite::composite(_lazy, std::move(_layers));
}
