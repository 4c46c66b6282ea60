// SPDX-License-Identifier: MIT
// The soft shadow under a text block.
#include "engine/builders.h"

#include "imageio/vips_glue.h"

#include <algorithm>
#include <cmath>

using vips::VImage;

namespace builders {

ShadowShape shadow_shape(int font_size) {
    const int offset = std::max(1, static_cast<int>(std::lround(0.06 * font_size)));
    const int blur = std::max(1, static_cast<int>(std::lround(0.08 * font_size)));
    return {offset, blur};
}

Rgb shadow_color(Rgb text) {
    // Rec. 601 luma, in thousandths: light text gets a black shadow, dark text a white one.
    const int luma = 299 * text[0] + 587 * text[1] + 114 * text[2];
    return luma >= 128'000 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

VImage add_shadow(const VImage& text, int font_size, Rgb color) {
    const ShadowShape shape = shadow_shape(font_size);
    // The blur reaches `blur` pixels around the offset ink; the block grows to hold all of it.
    const int before = std::max(0, shape.blur - shape.offset);
    const int after = shape.offset + shape.blur;
    const int w = text.width() + before + after, h = text.height() + before + after;
    // Blurred to 1 % of its peak at about three sigmas, i.e. at `blur` pixels.
    const VImage alpha = vips_glue::compute_here(
        text.extract_band(3)
            .embed(before + shape.offset, before + shape.offset, w, h)
            .gaussblur(shape.blur / 3.0, VImage::option()->set("min_ampl", 0.01))
            .cast(VIPS_FORMAT_UCHAR));
    const unsigned char* shadow = vips_glue::memory_pixels(alpha);
    const vips_glue::RgbaPixels ink = vips_glue::read_pixels(text);
    vips_glue::RgbaPixels out(w, h);
    const Rgb shade = shadow_color(color);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* o = out.pixel(x, y);
            const int as = shadow[static_cast<size_t>(y) * w + x];
            const int tx = x - before, ty = y - before;
            const bool inside = tx >= 0 && ty >= 0 && tx < ink.width && ty < ink.height;
            const unsigned char* t = inside ? ink.pixel(tx, ty) : nullptr;
            const int at = t ? t[3] : 0;
            // The text over its shadow, straight alpha in and out.
            const int shadow_part = as * (255 - at); // scaled by 255
            const int a = at * 255 + shadow_part;    // scaled by 255
            for (int k = 0; k < 3; ++k) {
                const int ct = t ? t[k] : 0;
                o[k] = a ? static_cast<unsigned char>(
                               (ct * at * 255 + shade[k] * shadow_part + a / 2) / a)
                         : 0;
            }
            o[3] = static_cast<unsigned char>((a + 127) / 255);
        }
    return vips_glue::to_image(std::move(out));
}

} // namespace builders
