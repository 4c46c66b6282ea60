// SPDX-License-Identifier: MIT
#include "model/relative_size.h"

#include <cmath>

namespace relative_size {

// lround rounds halves away from zero: 2.5 % of 1000 gives 25, and 1.25 % of 1000 (12.5) gives 13.
int to_pixels(double percent, int side) {
    return static_cast<int>(std::lround(percent * side / 100.0));
}

// Rounds to hundredths of a percent: 37 px of 3000 is 1.2333… %, returned as 1.23.
double to_percent(int px, int side) {
    if (side <= 0) return 0.0;
    return std::round(px * 10000.0 / side) / 100.0;
}

// Each set percentage overwrites its pixel field, even one already set, and is then cleared. A key
// with no percentage keeps its pixel value.
LayerParams in_pixels(LayerParams p, int shorter_side) {
    const auto take = [shorter_side](std::optional<double>& percent, std::optional<int>& px) {
        if (!percent) return;
        px = to_pixels(*percent, shorter_side);
        percent.reset();
    };
    take(p.font_size_percent, p.font_size);
    take(p.margin_percent, p.margin);
    take(p.tile_spacing_percent, p.tile_spacing);
    return p;
}

} // namespace relative_size
