// SPDX-License-Identifier: MIT
#include "engine/builders.h"

#include "base/pixel_math.h"
#include "imageio/vips_glue.h"

using vips::VImage;

namespace builders {

// Reads the layer into an owned buffer, remaps each alpha byte through a 256-entry table, and
// wraps the buffer as a new image.
VImage apply_opacity(const VImage& layer, int opacity_percent) {
    if (opacity_percent >= 100) return layer;
    const std::array<unsigned char, 256> alpha = pixel_math::opacity_table(opacity_percent);
    vips_glue::RgbaPixels copy = vips_glue::read_pixels(layer);
    unsigned char* px = copy.data.get();
    // Index 3 stepping by 4 visits only each RGBA pixel's alpha byte, so colour stays unchanged.
    for (size_t i = 3; i < copy.size(); i += 4)
        px[i] = alpha[px[i]];
    return vips_glue::to_image(std::move(copy));
}

} // namespace builders
