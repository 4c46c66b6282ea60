// SPDX-License-Identifier: MIT
// Parameter records of the four overlay layers and the placement report.
#pragma once

#include <QString>
#include <array>
#include <map>
#include <optional>
#include <utility>

// Compositing order is the order of the enumerators.
enum class OverlayKind { TextWatermark, ImageWatermark, Sticker, FreeText };

inline constexpr std::array<OverlayKind, 4> ALL_KINDS = {
    OverlayKind::TextWatermark, OverlayKind::ImageWatermark, OverlayKind::Sticker,
    OverlayKind::FreeText};

// "text_watermark", "image_watermark", "sticker", "free_text".
QString kind_id(OverlayKind kind);
// Exact match of one of the four ids; anything else gives nullopt.
std::optional<OverlayKind> kind_from_id(const QString& id);

using Rgb = std::array<int, 3>;

// Every field optional: the engine applies the kind's default where one is empty.
struct LayerParams {
    std::optional<bool> enabled;
    std::optional<QString> content;
    std::optional<QString> font_path;
    std::optional<int> font_size;
    // Percent of the full-resolution image's shorter side; replaces its pixel twin when set.
    std::optional<double> font_size_percent;
    std::optional<Rgb> color;
    std::optional<int> opacity;
    std::optional<double> rotation;
    std::optional<bool> tile;
    std::optional<int> tile_spacing;
    std::optional<double> tile_spacing_percent;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> shadow;
    std::optional<QString> path;
    std::optional<int> scale_percent;
    // "width" (the default) or "shorter_side": what scale_percent is a share of.
    std::optional<QString> scale_basis;
    std::optional<QString> position;
    std::optional<int> margin;
    std::optional<double> margin_percent;
    std::optional<QString> pos_mode;
    std::optional<std::pair<double, double>> custom_pos;

    // Field by field, so a key added later is compared without anyone listing it.
    bool operator==(const LayerParams&) const = default;
};

// A kind that is absent counts as an empty LayerParams (draws nothing).
using OverlayParams = std::map<OverlayKind, LayerParams>;

// Where one layer was placed, in pixels of the rendered image; w, h unrotated.
struct LayerGeometry {
    double cx = 0.0;
    double cy = 0.0;
    int w = 0;
    int h = 0;
    double angle = 0.0;
};

using GeometryMap = std::map<OverlayKind, LayerGeometry>;
