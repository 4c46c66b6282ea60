// SPDX-License-Identifier: MIT
// The four block builders: what each layer draws, before placement.
#include "engine/builders.h"

#include "base/engine_math.h"
#include "engine/errors.h"
#include "engine/text_cache.h"
#include "imageio/image_io.h"
#include "model/layer_defaults.h"
#include "model/relative_size.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

using vips::VImage;
namespace defaults = layer_defaults;

namespace builders {
namespace {

// Content with surrounding blanks and line breaks removed; inner line breaks stay.
QString trimmed_content(const LayerParams& p) {
    return p.content.value_or(QString()).trimmed();
}

bool draws_text(const LayerParams& p) {
    return p.enabled.value_or(true) && !trimmed_content(p).isEmpty() &&
           !p.font_path.value_or(QString()).isEmpty();
}

bool draws_image(const LayerParams& p) {
    const QString path = p.path.value_or(QString());
    return p.enabled.value_or(true) && !path.isEmpty() && QFileInfo::exists(path);
}

// The overlay resized to a share of the canvas width (or shorter side), its aspect ratio kept.
VImage sized_overlay(const LayerParams& p, QSize canvas_size, int default_percent) {
    const QSizeF overlay = overlay_size(*p.path);
    const int percent = p.scale_percent.value_or(default_percent);
    const int basis = p.scale_basis == relative_size::BASIS_SHORTER_SIDE
                          ? std::min(canvas_size.width(), canvas_size.height())
                          : canvas_size.width();
    const int tw =
        std::max(1, engine_math::trunc_int(static_cast<double>(basis) * percent / 100.0));
    const int th = std::max(
        1, engine_math::trunc_int(overlay.height() * (static_cast<double>(tw) / overlay.width())));
    // A tall, narrow overlay on a wide canvas could otherwise ask for an absurd allocation.
    if (static_cast<qint64>(tw) * th > image_io::MAX_PIXELS)
        throw RenderError(
            QStringLiteral("%1: the overlay would be %2 x %3 pixels, too large")
                .arg(*p.path)
                .arg(tw)
                .arg(th)
                .toStdString());
    return load_overlay_sized(*p.path, {tw, th});
}

// The trimmed content drawn, with its shadow when the layer asks for one.
VImage text_ink(const LayerParams& p, int default_size, Rgb default_color, bool bold, bool italic,
                double scale) {
    const QFileInfo font(*p.font_path);
    text_cache::Key key{trimmed_content(p), *p.font_path, font.size(),
                        font.lastModified().toMSecsSinceEpoch(),
                        scaled_font_size(p.font_size.value_or(default_size), scale),
                        p.color.value_or(default_color), bold, italic,
                        // Reduced text (the preview, a resized output) stands for the full-size
                        // text shrunk: hinting would snap its few pixels of stroke and height to
                        // the grid and reshape it.
                        scale >= 1.0, p.shadow.value_or(false)};
    return text_cache::block(key, [&] {
        const VImage text = render_text_layer(key.text, key.font_path, key.pixel_size, key.color,
                                              bold, italic, key.hinted);
        return key.shadow ? add_shadow(text, key.pixel_size, key.color) : text;
    });
}

} // namespace

int scaled_font_size(int font_size, double scale) {
    return std::max(defaults::MIN_FONT_SIZE, engine_math::trunc_int(font_size * scale));
}

std::optional<VImage> _block_text_watermark(const LayerParams& p, double scale) {
    if (!draws_text(p)) return std::nullopt;
    return apply_opacity(text_watermark_ink(p, scale),
                         p.opacity.value_or(defaults::TEXT_WATERMARK_OPACITY));
}

VImage text_watermark_ink(const LayerParams& p, double scale) {
    return text_ink(p, defaults::TEXT_WATERMARK_FONT_SIZE, defaults::TEXT_WATERMARK_COLOR, false,
                    false, scale);
}

std::optional<VImage> _block_free_text(const LayerParams& p, double scale) {
    if (!draws_text(p)) return std::nullopt;
    return text_ink(p, defaults::FREE_TEXT_FONT_SIZE, defaults::FREE_TEXT_COLOR,
                    p.bold.value_or(false), p.italic.value_or(false), scale);
}

std::optional<VImage> _block_image_watermark(const LayerParams& p, QSize canvas_size) {
    if (!draws_image(p)) return std::nullopt;
    return apply_opacity(sized_overlay(p, canvas_size, defaults::IMAGE_WATERMARK_SCALE_PERCENT),
                         p.opacity.value_or(defaults::IMAGE_WATERMARK_OPACITY));
}

std::optional<VImage> _block_sticker(const LayerParams& p, QSize canvas_size) {
    if (!draws_image(p)) return std::nullopt;
    return sized_overlay(p, canvas_size, defaults::STICKER_SCALE_PERCENT);
}

} // namespace builders
