// SPDX-License-Identifier: MIT
// The compositing pipeline and the placement of blocks.
#include "engine/processor.h"

#include "base/engine_math.h"
#include "engine/builders.h"
#include "engine/processor_steps.h"
#include "engine/resample.h"
#include "imageio/image_io.h"
#include "imageio/vips_glue.h"
#include "model/layer_defaults.h"
#include "model/relative_size.h"

#include <algorithm>
#include <climits>
#include <cmath>

using vips::VImage;
namespace defaults = layer_defaults;

namespace processor {
namespace {

// Does nothing when the builder returned no block, so a layer that draws nothing leaves no
// geometry entry; otherwise the kind's default position key and margin become the fallbacks for
// keys the layer leaves unset.
void place(WorkImage& work, const std::optional<VImage>& block, const LayerParams& p, double scale,
           OverlayKind kind, GeometryMap* geometry) {
    if (!block) return;
    const defaults::Placement d = defaults::placement(kind);
    _place_block(work, *block, p, scale, QString::fromLatin1(d.position), d.margin, geometry, kind);
}

// The full-resolution shorter side of an image rendered at `scale`, which the percentage keys
// are read against; exact at scale 1.
int full_shorter_side(QSize rendered, double scale) {
    // A non-positive scale is read as 1, so there is no division by zero. For example, a 600 x 400
    // render at scale 0.5 gives 400 / 0.5 = 800.
    const double side = std::min(rendered.width(), rendered.height()) / (scale > 0 ? scale : 1.0);
    return engine_math::trunc_int(std::round(side));
}

// Saturates rather than wraps: anything beyond the int range becomes INT_MIN or INT_MAX.
int clamp_to_int(long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace

// The first character picks the row ('t' top, 'b' bottom) and the second picks the column ('l'
// left, 'r' right). Any other or missing character centres on that axis. For a canvas of 1000 x
// 800, an item of 200 x 100, margin 20 and key "br": x = 800 - 20 = 780 and y = 700 - 20 = 680.
QPoint calc_position(const QString& pos_key, QSize canvas_size, QSize item_size, int margin) {
    const QChar v = pos_key.size() >= 1 ? pos_key[0] : QChar('c');
    const QChar hz = pos_key.size() >= 2 ? pos_key[1] : QChar('c');
    // The free space is computed in 64 bits, so subtracting a large margin cannot overflow. It is
    // negative when the item is larger than the canvas.
    const long long free_x = static_cast<long long>(canvas_size.width()) - item_size.width();
    const long long free_y = static_cast<long long>(canvas_size.height()) - item_size.height();
    const long long x = hz == 'l'   ? margin
                        : hz == 'r' ? free_x - margin
                                    : engine_math::floor_div(free_x, 2);
    const long long y = v == 't'   ? margin
                        : v == 'b' ? free_y - margin
                                   : engine_math::floor_div(free_y, 2);
    // Negative results are pinned to 0, so an oversized item, or a margin larger than the free
    // space, starts at the top or left edge.
    return {clamp_to_int(std::max(0LL, x)), clamp_to_int(std::max(0LL, y))};
}

void _place_block(WorkImage& work, const VImage& block, const LayerParams& p, double scale,
                  const QString& default_position, int default_margin, GeometryMap* geometry,
                  OverlayKind kind) {
    // With a nonzero angle, rw and rh below are the expanded rotated canvas, not the block's own
    // size.
    const double angle = p.rotation.value_or(0.0);
    const VImage rotated = angle != 0.0 ? resample::rotate_expanded(block, angle) : block;
    const int rw = rotated.width(), rh = rotated.height();
    double cx = 0, cy = 0;
    // Both conditions are needed: "custom" without custom_pos falls back to the grid. The
    // fractions multiply the work image size directly and are not clamped, so the centre may lie
    // off the image.
    if (p.pos_mode.value_or(QString()) == QLatin1String("custom") && p.custom_pos) {
        cx = p.custom_pos->first * work.width();
        cy = p.custom_pos->second * work.height();
    } else {
        // The margin is in full-resolution pixels, so it is scaled and truncated. For example, 30
        // at scale 0.5 gives 15. A negative result becomes 0.
        const int margin =
            std::max(0, engine_math::trunc_int(p.margin.value_or(default_margin) * scale));
        const QPoint at = calc_position(p.position.value_or(default_position),
                                        {work.width(), work.height()}, {rw, rh}, margin);
        // The grid corner is turned into a centre, so both branches share the centre-based
        // compositing and geometry below.
        cx = at.x() + rw / 2.0;
        cy = at.y() + rh / 2.0;
    }
    work.composite(rotated, engine_math::trunc_int(cx - rw / 2.0),
                   engine_math::trunc_int(cy - rh / 2.0));
    // Overwrites any earlier entry for this kind. The size stored is the unrotated block's, and
    // the angle describes its rotation.
    if (geometry) (*geometry)[kind] = {cx, cy, block.width(), block.height(), angle};
}

void _apply_text_watermark(WorkImage& work, const LayerParams& p, double scale,
                           GeometryMap* geometry) {
    // Untiled text takes the same block path as the other kinds. The tiled path repeats the
    // enabled, content and font checks itself, because it does not go through the block builder.
    if (!p.tile.value_or(false)) {
        place(work, builders::_block_text_watermark(p, scale), p, scale, OverlayKind::TextWatermark,
              geometry);
        return;
    }
    if (!p.enabled.value_or(true)) return;
    const QString content = p.content.value_or(QString()).trimmed();
    const QString font = p.font_path.value_or(QString());
    // Content is trimmed first, so whitespace-only text draws nothing.
    if (content.isEmpty() || font.isEmpty()) return;
    // The grid spacing is never below MIN_TILE_SPACING, whatever the layer asks for.
    const VImage block = builders::text_watermark_ink(p, scale);
    // A reduced render takes its tiles' places from the full-resolution grid: stepping by its
    // own rounded block and spacing would carry the rounding error across the photo.
    tile_layer::Grid grid{
        std::max(defaults::MIN_TILE_SPACING, p.tile_spacing.value_or(defaults::TILE_SPACING)),
        scale,
        {},
        {}};
    // Only a reduced render pays for a second, full-resolution ink render. At scale 1 the grid's
    // full-resolution fields stay empty.
    if (scale != 1.0) {
        const VImage full = builders::text_watermark_ink(p, 1.0);
        grid.full_block = {full.width(), full.height()};
        grid.full_centre = tile_layer::ink_centre(full);
    }
    // At scale 1.0 the same pixels as compositing apply_opacity(make_tile_layer(...)).
    work.tile(block, grid, p.rotation.value_or(0.0),
              p.opacity.value_or(defaults::TEXT_WATERMARK_OPACITY));
}

void _apply_image_watermark(WorkImage& work, const LayerParams& p, double scale,
                            GeometryMap* geometry) {
    // This builder takes the canvas size rather than the scale, so the sticker builder below does
    // too.
    place(work, builders::_block_image_watermark(p, {work.width(), work.height()}), p, scale,
          OverlayKind::ImageWatermark, geometry);
}

void _apply_sticker(WorkImage& work, const LayerParams& p, double scale, GeometryMap* geometry) {
    place(work, builders::_block_sticker(p, {work.width(), work.height()}), p, scale,
          OverlayKind::Sticker, geometry);
}

void _apply_free_text(WorkImage& work, const LayerParams& p, double scale, GeometryMap* geometry) {
    place(work, builders::_block_free_text(p, scale), p, scale, OverlayKind::FreeText, geometry);
}

namespace {

// Layers are stacked in ALL_KINDS order, each over the result of the previous one. Only libvips
// errors are rethrown as RenderError with their text; any other exception passes through
// unchanged.
VImage run_pipeline(const VImage& image, const OverlayParams& params, double scale,
                    std::optional<OverlayKind> skip, GeometryMap* geometry, bool keep_alpha,
                    bool stream) {
    try {
        WorkImage work(image, keep_alpha, stream);
        for (OverlayKind kind : ALL_KINDS) {
            // An empty `skip` never equals a kind, so then every kind runs.
            if (kind == skip) continue;
            const auto it = params.find(kind);
            // A kind missing from `params` still runs with default LayerParams, leaving its
            // builder to decide whether it draws. Percentages resolve against the same
            // full-resolution side that render_overlay_block uses.
            const LayerParams p =
                relative_size::in_pixels(it != params.end() ? it->second : LayerParams{},
                                         full_shorter_side({work.width(), work.height()}, scale));
            switch (kind) {
            case OverlayKind::TextWatermark:
                _apply_text_watermark(work, p, scale, geometry);
                break;
            case OverlayKind::ImageWatermark:
                _apply_image_watermark(work, p, scale, geometry);
                break;
            case OverlayKind::Sticker:
                _apply_sticker(work, p, scale, geometry);
                break;
            case OverlayKind::FreeText:
                _apply_free_text(work, p, scale, geometry);
                break;
            }
        }
        return work.take_result();
    } catch (const vips::VError& e) {
        throw RenderError(vips_glue::error_text(e).toStdString());
    }
}

} // namespace

VImage process_image(const VImage& image, const OverlayParams& params, double scale,
                     std::optional<OverlayKind> skip, GeometryMap* geometry) {
    return run_pipeline(image, params, scale, skip, geometry, true, false);
}

VImage process_for_output(const VImage& image, const OverlayParams& params, bool keep_alpha,
                          double scale) {
    // The output path always streams, never skips a layer and records no geometry.
    return run_pipeline(image, params, scale, std::nullopt, nullptr, keep_alpha, true);
}

std::optional<VImage> render_overlay_block(OverlayKind kind, const LayerParams& given,
                                           QSize canvas_size, double scale) {
    // Relative sizes resolve exactly as in run_pipeline, so the block matches the one the pipeline
    // would composite.
    const LayerParams p = relative_size::in_pixels(given, full_shorter_side(canvas_size, scale));
    try {
        switch (kind) {
        case OverlayKind::TextWatermark:
            // A tiled watermark has no single block to return.
            if (p.tile.value_or(false)) return std::nullopt;
            return builders::_block_text_watermark(p, scale);
        case OverlayKind::ImageWatermark:
            return builders::_block_image_watermark(p, canvas_size);
        case OverlayKind::Sticker:
            return builders::_block_sticker(p, canvas_size);
        case OverlayKind::FreeText:
            return builders::_block_free_text(p, scale);
        }
        // Reached only for a value outside the enumerators.
        return std::nullopt;
    } catch (const vips::VError& e) {
        throw RenderError(vips_glue::error_text(e).toStdString());
    }
}

} // namespace processor
