// SPDX-License-Identifier: MIT
// One photo of the review as it will be written, small: the preview's own route (the reduced
// base, the tokens filled in, the render at the base's scale) fitted into a square.
#pragma once

#include "model/overlay_params.h"
#include "preview/preview_engine.h"

#include <QSize>
#include <QString>
#include <vector>

namespace review_render {

struct Cell {
    preview_engine::Picture picture; // null when the photo cannot be read or rendered
    OverlayParams layers;            // with the photo's tokens filled in
    std::vector<OverlayKind> off_photo; // layers that run off the photo, in compositing order
    QString error;                      // why there is no picture, without the path
    bool unreadable = false;            // the file itself cannot be decoded
};

// The photo at `path` with `layers` (its tokens filled for `seq`), fitted into side x side.
// Never throws.
Cell render(const QString& path, const OverlayParams& layers, int seq, int side);

// Whether a layer placed at `g` reaches outside an image of `size` by more than `slack`
// pixels at any corner of its turned box.
bool runs_off(const LayerGeometry& g, QSize size, double slack = 0.5);

} // namespace review_render
