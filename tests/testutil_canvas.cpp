// SPDX-License-Identifier: MIT
#include "testutil_canvas.h"

#include "ui/preview_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>

namespace testutil {

// The pixmap is 16 pixels smaller than `widget_size`, leaving 8 on each side. The hint's band is
// added to the height, so the render area above it is `widget_size`.
std::unique_ptr<PreviewWidget> make_canvas(QSize widget_size, const GeometryMap& geometry,
                                           QColor fill) {
    auto canvas = std::make_unique<PreviewWidget>();
    // Taller by the hint's band: the render then sits at (8, 8), one pixel per image pixel.
    canvas->resize(widget_size + QSize(0, canvas->_hint_band()));
    QPixmap pm(widget_size - QSize(16, 16));
    pm.fill(fill);
    canvas->set_pixmap(pm, geometry);
    canvas->show();
    canvas->activateWindow();
    // Failing to activate only warns; the canvas is returned either way.
    if (!QTest::qWaitForWindowActive(canvas.get())) qWarning("canvas window not active");
    return canvas;
}

LayerGeometry layer_at(QPointF widget_centre, int w, int h, double angle) {
    // Shifted by the 8-pixel offset from widget to image coordinates.
    return {widget_centre.x() - 8.0, widget_centre.y() - 8.0, w, h, angle};
}

void mouse_move(QWidget& w, QPoint at, Qt::MouseButtons held) {
    QMouseEvent ev(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &ev);
}

void double_click(QWidget& w, QPoint at) {
    // The click gives the first press and release; mouseDClick sends the double-click event; the
    // last release ends it.
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(&w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace testutil
