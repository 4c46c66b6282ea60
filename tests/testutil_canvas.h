// SPDX-License-Identifier: MIT
// A preview canvas set up for driving with QTest events.
#pragma once

#include "model/overlay_params.h"

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <memory>

class PreviewWidget;
class QWidget;

namespace testutil {

// A shown, active canvas of `widget_size`, plus the hint's band below, showing a `fill` pixmap
// 16 pixels smaller in both directions, so the fit is s = 1 with the image's top-left corner at
// widget point (8, 8).
std::unique_ptr<PreviewWidget> make_canvas(QSize widget_size, const GeometryMap& geometry = {},
                                           QColor fill = QColor(128, 128, 128));

// Geometry whose centre lies at `widget_centre` on such a canvas.
LayerGeometry layer_at(QPointF widget_centre, int w, int h, double angle = 0.0);

// A pointer move straight to the widget with `held` buttons down (a drag by default). QTest's
// own move warps the system cursor when no button is held, which the offscreen platform ignores.
void mouse_move(QWidget& w, QPoint at, Qt::MouseButtons held = Qt::LeftButton);

// What the window system delivers for a double click: press, release, double click, release.
void double_click(QWidget& w, QPoint at);

} // namespace testutil
