// SPDX-License-Identifier: MIT
#include "core/work_image.h"

#include "core/vips_glue.h"

using vips::VImage;

namespace {

// Straight-alpha source-over of one pixel; exact for the opaque and transparent cases.
inline void over(unsigned char* d, const unsigned char* s) {
    const unsigned sa = s[3];
    if (sa == 0) return;
    if (sa == 255) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
        return;
    }
    // Weights scaled by 255: source sa * 255, destination da * (255 - sa).
    const unsigned dw = d[3] * (255 - sa);
    const unsigned aw = sa * 255 + dw;
    for (int k = 0; k < 3; ++k)
        d[k] = static_cast<unsigned char>((s[k] * sa * 255 + d[k] * dw + aw / 2) / aw);
    d[3] = static_cast<unsigned char>((aw + 127) / 255);
}

} // namespace

WorkImage::WorkImage(const VImage& image) {
    // write_to_memory always allocates a fresh buffer, even for an image that is one already.
    const VImage rgba = vips_glue::to_rgba(image);
    _pixels.reset(static_cast<unsigned char*>(rgba.write_to_memory(&_size)));
    _width = rgba.width();
    _height = rgba.height();
}

void WorkImage::composite(const VImage& layer, int x, int y) {
    const QRect visible = QRect(x, y, layer.width(), layer.height()) & QRect(0, 0, _width, _height);
    if (visible.isEmpty()) return;
    const VImage part =
        layer.crop(visible.x() - x, visible.y() - y, visible.width(), visible.height());
    size_t size = 0;
    const std::unique_ptr<unsigned char, GFree> src(
        static_cast<unsigned char*>(part.write_to_memory(&size)));
    const size_t src_stride = static_cast<size_t>(visible.width()) * 4;
    const size_t dst_stride = static_cast<size_t>(_width) * 4;
    for (int row = 0; row < visible.height(); ++row) {
        const unsigned char* s = src.get() + row * src_stride;
        unsigned char* d = _pixels.get() + (visible.y() + row) * dst_stride + visible.x() * 4;
        for (int col = 0; col < visible.width(); ++col, s += 4, d += 4)
            over(d, s);
    }
}

VImage WorkImage::release() {
    VImage out = VImage::new_from_memory_steal(_pixels.release(), _size, _width, _height, 4,
                                               VIPS_FORMAT_UCHAR);
    _size = 0;
    _width = _height = 0;
    return vips_glue::tag_srgb(out);
}
