// SPDX-License-Identifier: MIT
#include "preview/review_render.h"

#include "preview/photo_tokens.h"

#include <array>
#include <cmath>
#include <exception>
#include <numbers>
#include <utility>

namespace review_render {

// The box is w x h around (cx, cy), turned by `angle` degrees; each of its four corners is rotated
// and compared with the image edges widened by `slack`. For example, w 100 at cx 40 and angle 0
// puts a corner at x -10, which runs off.
bool runs_off(const LayerGeometry& g, QSize size, double slack) {
    const double a = g.angle * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    constexpr std::array<std::pair<int, int>, 4> CORNERS = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    for (const auto& [dx, dy] : CORNERS) {
        const double hx = dx * g.w / 2.0, hy = dy * g.h / 2.0;
        const double x = g.cx + hx * c - hy * s;
        const double y = g.cy + hx * s + hy * c;
        if (x < -slack || y < -slack || x > size.width() + slack || y > size.height() + slack)
            return true;
    }
    return false;
}

Cell render(const QString& path, const OverlayParams& layers, int seq, int side) {
    Cell cell;
    preview_engine::Base base;
    try {
        // A decode failure marks the cell unreadable with no picture, and the "path: " prefix is
        // stripped from the message when present.
        base = preview_engine::load_base_sized(path, side);
    } catch (const std::exception& e) {
        cell.unreadable = true;
        // The cause alone: the cell already names the photo.
        const QString error = QString::fromUtf8(e.what());
        const QString prefix = path + QStringLiteral(": ");
        cell.error = error.startsWith(prefix) ? error.mid(prefix.size()) : error;
        return cell;
    }
    try {
        cell.layers = photo_tokens::fill(layers, path, seq);
        const int full = base.full_size.width();
        // The render scale is the base's width over the source's full width; a 1000-pixel base of
        // a 4000-pixel photo gives 0.25, and an unknown full width (0) gives 1.
        const double scale = double(base.picture.width()) / (full > 0 ? full : base.picture.width());
        GeometryMap geometry;
        cell.picture = preview_engine::render(base.picture, cell.layers, scale, {}, &geometry);
        // Each placement reported by the render is checked against the rendered picture's size.
        for (const auto& [kind, g] : geometry)
            if (runs_off(g, cell.picture.size())) cell.off_photo.push_back(kind);
    } catch (const std::exception& e) {
        // A failure after a good decode keeps the message as it is and leaves `unreadable` false
        // and the picture null.
        cell.error = QString::fromUtf8(e.what());
    }
    return cell;
}

} // namespace review_render
