// SPDX-License-Identifier: MIT
// Builders of the layer blocks: RGBA images, 8 bits per channel, alpha not premultiplied, holding
// one layer's content unrotated on a transparent surround. Nothing here knows about positions.
#pragma once

#include "model/overlay_params.h"

#include "imageio/vips_include.h"
#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>

namespace builders {

// The layer with every alpha a replaced by int(a * p / 100), p = max(0, opacity); colour kept.
// Opacity 100 or more returns `layer` itself, not a copy.
vips::VImage apply_opacity(const vips::VImage& layer, int opacity_percent);

// The text (lines split at line breaks, left-aligned, stacked by the font's line height plus 4
// pixels) drawn opaque in `color` with 3 + stroke pixels of clear space around the ink; bold adds
// a 1-pixel outline in the same colour, italic shears rows right by 0.28 pixel per row. Pixel
// size max(1, font_size); from a collection the first face. Unhinted, the glyphs keep the
// outline's proportions instead of snapping to the pixel grid. Throws RenderError
// when the font cannot be loaded.
vips::VImage render_text_layer(const QString& text, const QString& font_path, int font_size,
                               Rgb color, bool bold = false, bool italic = false,
                               bool hinted = true);

// The shadow under a text block of `font_size` pixels: offset down and right by about 6 % of the
// size and blurred over about 8 %, at least a pixel each.
struct ShadowShape {
    int offset;
    int blur;
};
ShadowShape shadow_shape(int font_size);
// Black for light text, white for dark text, by the text colour's luma.
Rgb shadow_color(Rgb text);
// `text` (a block of render_text_layer) over its soft shadow, on a block grown by the shadow's
// reach: right and down by offset + blur, left and up by what the blur passes the ink, if
// anything. Opaque; opacity is the caller's step, as for the text.
vips::VImage add_shadow(const vips::VImage& text, int font_size, Rgb color);

// A canvas_size layer covered by copies of `block` every block size + spacing pixels, rotated
// clockwise by `angle` about the centre. The tiles sit on a square of side int(diagonal) + 2
// pasted with the block's alpha as mask, from which the centre is cut. Spacing must not be
// negative (tiles never overlap).
vips::VImage make_tile_layer(QSize canvas_size, const vips::VImage& block, int spacing,
                             double angle);

// The overlay file decoded to RGBA, shared through a process-wide cache keyed by the exact path
// text and the file's modification time. Throws image_io::ImageError (naming the file) when it
// cannot be read or decoded; a failed load leaves the cache unchanged. The cache holds up to
// set_overlay_cache_limit bytes of pixels, dropping the least recently used first; the two most
// recently used stay whatever their size, so a run's two image layers never push each other
// out and each is decoded once.
//
// A file that holds XML text is read as an SVG drawing (svg_image::read: checked, capped) and
// kept as such; it is drawn at each size asked for, never resized from pixels. For a drawing
// this returns it drawn at its own canvas size.
vips::VImage load_overlay_image(const QString& path);

// The overlay's own size in pixels: a raster's, or a drawing's canvas. Cached as above.
QSizeF overlay_size(const QString& path);

inline constexpr qint64 OVERLAY_CACHE_BYTES = 256LL * 1024 * 1024;
// Takes effect at the next load.
void set_overlay_cache_limit(qint64 bytes);

// The overlay resized (Lanczos3) to `size`, or a drawing drawn at `size`, from a small memo of
// recent sizes that is checked against the file's modification time like the cache above.
vips::VImage load_overlay_sized(const QString& path, QSize size);

// The block of one kind, or nullopt when the layer draws nothing (disabled, blank content, no
// font, no path, no file at the path). Text sizes follow `scale`; image blocks follow the
// canvas width alone. Opacity is applied for the two watermarks.
std::optional<vips::VImage> _block_text_watermark(const LayerParams& p, double scale);
std::optional<vips::VImage> _block_free_text(const LayerParams& p, double scale);
std::optional<vips::VImage> _block_image_watermark(const LayerParams& p, QSize canvas_size);
std::optional<vips::VImage> _block_sticker(const LayerParams& p, QSize canvas_size);

// The text watermark's text (shadow included) before opacity: the block without its opacity
// step, and the tile of tile mode. Expects a layer that draws (content and font present).
vips::VImage text_watermark_ink(const LayerParams& p, double scale);

// Pixel size of a text layer at a render scale: max(4, int(font_size * scale)).
int scaled_font_size(int font_size, double scale);

} // namespace builders
