// SPDX-License-Identifier: MIT
// Sizes given as a percentage of the photo's shorter side, so that one setting looks alike on
// photos of any resolution and orientation.
#pragma once

#include "model/overlay_params.h"

#include <QString>

namespace relative_size {

inline const QString BASIS_WIDTH = QStringLiteral("width");
inline const QString BASIS_SHORTER_SIDE = QStringLiteral("shorter_side");

// The accepted range of each percentage key.
struct Range {
    double min;
    double max;
};
inline constexpr Range FONT_SIZE_PERCENT = {0.1, 50.0};
inline constexpr Range MARGIN_PERCENT = {0.0, 50.0};
inline constexpr Range TILE_SPACING_PERCENT = {0.1, 100.0};

// round(percent * side / 100), halves away from zero.
int to_pixels(double percent, int side);
// px as a percentage of side, to two decimals (what the panels show); 0 for an empty side.
double to_percent(int px, int side);

// The record with every percentage key turned into its pixel twin for a full-resolution image
// whose shorter side is `shorter_side`; the percentage keys are then cleared.
LayerParams in_pixels(LayerParams p, int shorter_side);

} // namespace relative_size
