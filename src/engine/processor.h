// SPDX-License-Identifier: MIT
// The compositing pipeline: stamps the four layers onto an image in their fixed order.
#pragma once

#include "engine/errors.h"
#include "imageio/vips_include.h"
#include "model/overlay_params.h"

#include <QPoint>
#include <QSize>
#include <optional>

namespace processor {

// Returns a new RGBA (8-bit, unpremultiplied) image; `image` is never modified. For a large
// image the result is computed as it is read (by an encoder, say), holding on to `image` until
// then; read it once. `scale` is the rendered width over the full-resolution width; percentage
// keys are read against the shorter side divided by it, rounded. `skip` leaves
// one kind out; `geometry`, when given, receives one entry per layer placed as a block. Errors
// while building a layer (font or overlay that cannot be loaded) propagate as exceptions whose
// what() names the file.
vips::VImage process_image(const vips::VImage& image, const OverlayParams& params,
                           double scale = 1.0, std::optional<OverlayKind> skip = std::nullopt,
                           GeometryMap* geometry = nullptr);

// process_image for an output file, at full size or, for a reduced photo, at `scale`. With
// `keep_alpha` false (the output drops the alpha band) an image without transparency may come
// back as its three colour bands, with the colour values process_image gives. Whatever its
// size, the result is computed as it is read; read it once.
vips::VImage process_for_output(const vips::VImage& image, const OverlayParams& params,
                                bool keep_alpha, double scale = 1.0);

// The unrotated block of one layer, built exactly as process_image builds it for a canvas of
// `canvas_size`; nullopt for a tiled text watermark or a layer that draws nothing.
std::optional<vips::VImage> render_overlay_block(OverlayKind kind, const LayerParams& p,
                                                 QSize canvas_size, double scale = 1.0);

// Top-left corner of an item on a canvas for a nine-cell key; never negative.
QPoint calc_position(const QString& pos_key, QSize canvas_size, QSize item_size, int margin);

} // namespace processor
