// SPDX-License-Identifier: MIT
#include "core/builders.h"

#include "core/vips_glue.h"

#include <algorithm>
#include <vector>

using vips::VImage;

namespace builders {

VImage apply_opacity(const VImage& layer, int opacity_percent) {
    if (opacity_percent >= 100) return layer;
    const int p = std::max(0, opacity_percent);
    // int(a * p / 100) in floating point: a * p is exact, so only the division rounds.
    std::vector<unsigned char> lut(256);
    for (int a = 0; a < 256; ++a)
        lut[a] = static_cast<unsigned char>(static_cast<double>(a * p) / 100.0);
    VipsImage* raw =
        vips_image_new_from_memory_copy(lut.data(), lut.size(), 256, 1, 1, VIPS_FORMAT_UCHAR);
    if (!raw) throw vips::VError();
    const VImage alpha = layer.extract_band(3).maplut(VImage(raw));
    return vips_glue::tag_srgb(
        layer.extract_band(0, VImage::option()->set("n", 3)).bandjoin(alpha));
}

} // namespace builders
