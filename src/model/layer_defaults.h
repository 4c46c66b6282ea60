// SPDX-License-Identifier: MIT
// What the engine uses for a parameter that a layer's record leaves out.
#pragma once

#include "model/overlay_params.h"

#include <QString>

namespace layer_defaults {

inline constexpr int TEXT_WATERMARK_FONT_SIZE = 80;
inline constexpr int FREE_TEXT_FONT_SIZE = 60;
inline constexpr Rgb TEXT_WATERMARK_COLOR = {255, 255, 255};
inline constexpr Rgb FREE_TEXT_COLOR = {255, 0, 0};
inline constexpr int TEXT_WATERMARK_OPACITY = 50;
inline constexpr int IMAGE_WATERMARK_OPACITY = 80;
inline constexpr int TILE_SPACING = 200;
inline constexpr int IMAGE_WATERMARK_SCALE_PERCENT = 30;
inline constexpr int STICKER_SCALE_PERCENT = 50;

// Grid placement of each kind when "position" or "margin" is missing.
struct Placement {
    const char* position;
    int margin;
};
Placement placement(OverlayKind kind);

// Minimums that keep a reduced render in proportion without vanishing.
inline constexpr int MIN_FONT_SIZE = 4;
inline constexpr int MIN_TILE_SPACING = 10;

} // namespace layer_defaults
