// SPDX-License-Identifier: MIT
// The pipeline's steps, one per kind, and the placement of a built block. Internal to the
// engine; declared here so that each rule can be exercised on its own.
#pragma once

#include "engine/work_image.h"
#include "model/overlay_params.h"

#include "imageio/vips_include.h"
#include <QString>

namespace processor {

void _apply_text_watermark(WorkImage& work, const LayerParams& p, double scale,
                           GeometryMap* geometry);
void _apply_image_watermark(WorkImage& work, const LayerParams& p, double scale,
                            GeometryMap* geometry);
void _apply_sticker(WorkImage& work, const LayerParams& p, double scale, GeometryMap* geometry);
void _apply_free_text(WorkImage& work, const LayerParams& p, double scale, GeometryMap* geometry);

// Rotates the block about its centre, finds its centre (custom fractions, or the grid cell with
// the margin scaled), composites it with its top-left at the centre minus half the rotated size,
// truncated toward zero, and records cx, cy, the unrotated w, h and the angle for `kind`.
void _place_block(WorkImage& work, const vips::VImage& block, const LayerParams& p, double scale,
                  const QString& default_position, int default_margin, GeometryMap* geometry,
                  OverlayKind kind);

} // namespace processor
