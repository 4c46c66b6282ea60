// SPDX-License-Identifier: MIT
// Wheel zoom, selection, move / corner scale / rotate gestures, Escape and cursor feedback.
#include "ui/preview_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

using namespace canvas;

namespace {

// A square, not a circle: handles are hit within `tol` in both directions.
bool _near(QPointF a, QPointF b, double tol) {
    return std::abs(a.x() - b.x()) <= tol && std::abs(a.y() - b.y()) <= tol;
}

double _dist(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

void PreviewWidget::wheelEvent(QWheelEvent* event) {
    if (_pixmap.isNull()) {
        event->ignore();
        return;
    }
    event->accept();
    // One step per event whatever its size: touchpads send many small deltas.
    _zoom_to(_zoom * (event->angleDelta().y() > 0 ? ZOOM_STEP : ZOOM_STEP_OUT), event->position());
}

void PreviewWidget::_select(OverlayKind kind) {
    // A live edit belongs to the layer it was prepared for; the window prepares a new one for
    // the new selection.
    if (_selected != kind) {
        _editing = false;
        _edit_base = QPixmap();
        _edit_block = QPixmap();
    }
    _selected = kind;
}

void PreviewWidget::_start_gesture(GestureMode mode, const DragStart& drag) {
    // The state is complete before the signal: the window calls begin_edit from its handler.
    _mode = mode;
    _drag = drag;
    emit sig_drag_begin(kind_id(*_selected));
}

void PreviewWidget::mousePressEvent(QMouseEvent* event) {
    if (_pixmap.isNull() || _loading) return;
    const QPointF pos = event->position();
    // The middle button, or the left one with Space held, moves the zoomed picture.
    if (event->button() == Qt::MiddleButton ||
        (event->button() == Qt::LeftButton && _space_down && !_editor)) {
        _panning = true;
        _pan_grab = pos - _pan;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (_editor) {
        _close_editor(true);
        return;
    }
    const Fit f = _fit();

    if (const FrameGeometry* g = _selected ? _geom_of(*_selected) : nullptr) {
        const FrameCorners fc = _frame_corners(*g, f.s, f.ox, f.oy);
        if (_near(pos, _rot_handle(fc.center, *g), HIT_TOL)) {
            _start_gesture(GestureMode::Rotate, {});
            return;
        }
        for (const QPointF& corner : fc.corners) {
            if (_near(pos, corner, HIT_TOL)) {
                DragStart d;
                d.center = fc.center;
                d.start_dist = std::max(8.0, _dist(pos, fc.center));
                d.start_w = g->w;
                d.start_h = g->h;
                _start_gesture(GestureMode::Resize, d);
                return;
            }
        }
        if (_hit_geom(*g, pos)) {
            DragStart d;
            d.grab = pos - fc.center;
            _start_gesture(GestureMode::Move, d);
            return;
        }
    }

    if (const auto kind = _topmost_at(pos)) {
        const FrameGeometry* g = _geom_of(*kind);
        _select(*kind);
        emit sig_selected(kind_id(*kind));
        DragStart d;
        d.grab = pos - QPointF(f.ox + g->cx * f.s, f.oy + g->cy * f.s);
        _start_gesture(GestureMode::Move, d);
        update();
        return;
    }
    _deselect();
}

void PreviewWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (_panning) {
        _pan = pos - _pan_grab;
        update();
        return;
    }
    // The release can be lost to a window manager's grab or a focus change; a move without the
    // button then ends the gesture as the release would have.
    if (_mode != GestureMode::None && !(event->buttons() & Qt::LeftButton)) _end_gesture();
    if (_mode == GestureMode::None || !_selected) {
        if (!_space_down) _update_cursor(pos);
        return;
    }
    FrameGeometry* g = _geom_of(*_selected);
    if (!g) return;
    const Fit f = _fit();
    const QPixmap& pm = _base_pm();
    const QString kind = kind_id(*_selected);
    const QRect before = _frame_bounds(*g, f);

    switch (_mode) {
    case GestureMode::Move: {
        // The frame may leave the image; only the reported fractions stay within it.
        const QPointF c = pos - _drag.grab;
        g->cx = (c.x() - f.ox) / f.s;
        g->cy = (c.y() - f.oy) / f.s;
        emit sig_move_live(kind, std::clamp(g->cx / pm.width(), 0.0, 1.0),
                           std::clamp(g->cy / pm.height(), 0.0, 1.0));
        break;
    }
    case GestureMode::Resize: {
        double factor = _dist(pos, _drag.center) / _drag.start_dist;
        // Never narrower than 12 widget pixels, so the corners stay apart and grabbable.
        factor = std::max(factor, 12.0 / std::max(1.0, _drag.start_w * f.s));
        g->w = _drag.start_w * factor;
        g->h = _drag.start_h * factor;
        emit sig_resize_live(kind, factor);
        break;
    }
    case GestureMode::Rotate: {
        const QPointF d = pos - QPointF(f.ox + g->cx * f.s, f.oy + g->cy * f.s);
        if (d.x() != 0.0 || d.y() != 0.0) {
            // Absolute: pointer straight above the centre is 0, to the right 90.
            const double raw = std::atan2(d.y(), d.x()) * 180.0 / std::numbers::pi + 90.0;
            g->angle = std::fmod(raw + 180.0, 360.0) - 180.0;
            emit sig_rotate_live(kind, g->angle);
        }
        break;
    }
    case GestureMode::None:
        break;
    }
    // Only where the frame was and is now: a whole-canvas repaint per move costs too much.
    update(before.united(_frame_bounds(*g, f)));
}

void PreviewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (_panning && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
        _panning = false;
        setCursor(_space_down ? Qt::OpenHandCursor : Qt::ArrowCursor);
        return;
    }
    if (event->button() != Qt::LeftButton || _mode == GestureMode::None) return;
    _end_gesture();
}

void PreviewWidget::_end_gesture() {
    _mode = GestureMode::None;
    _drag = {};
    emit sig_edit_end();
}

void PreviewWidget::keyPressEvent(QKeyEvent* event) {
    if (_nudge(event)) return;
    // On the canvas Delete acts on the layer; without one it falls to the window (the photo).
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && _selected &&
        !_editor && _mode == GestureMode::None) {
        event->accept();
        emit sig_switch_off(kind_id(*_selected));
        return;
    }
    if (event->key() == Qt::Key_Space) {
        event->accept();
        if (!event->isAutoRepeat() && !_pixmap.isNull()) {
            _space_down = true;
            if (_mode == GestureMode::None) setCursor(Qt::OpenHandCursor);
        }
        return;
    }
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (_editor)
        _close_editor(false);
    else if (_selected)
        _deselect();
}

bool PreviewWidget::_nudge(QKeyEvent* event) {
    static const std::map<int, QPoint> directions = {{Qt::Key_Left, {-1, 0}},
                                                     {Qt::Key_Right, {1, 0}},
                                                     {Qt::Key_Up, {0, -1}},
                                                     {Qt::Key_Down, {0, 1}}};
    const auto dir = directions.find(event->key());
    if (_loading || dir == directions.end() || !_selected || !_geom_of(*_selected) ||
        _mode != GestureMode::None)
        return false;
    event->accept();
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    emit sig_nudge(kind_id(*_selected), dir->second.x() * step, dir->second.y() * step);
    return true;
}

void PreviewWidget::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    _space_down = false;
    if (!_panning) setCursor(Qt::ArrowCursor);
}

void PreviewWidget::focusOutEvent(QFocusEvent* event) {
    _space_down = false;
    QWidget::focusOutEvent(event);
}

void PreviewWidget::_deselect() {
    _close_editor(false);
    if (_selected) {
        _selected.reset();
        _editing = false;
        _edit_base = QPixmap();
        _edit_block = QPixmap();
        emit sig_selected(QString());
    }
    update();
}

void PreviewWidget::_update_cursor(QPointF pos) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    const FrameGeometry* g = _selected ? _geom_of(*_selected) : nullptr;
    if (!_pixmap.isNull() && g) {
        const Fit f = _fit();
        const FrameCorners fc = _frame_corners(*g, f.s, f.ox, f.oy);
        if (_near(pos, _rot_handle(fc.center, *g), HIT_TOL))
            shape = Qt::CrossCursor;
        else if (std::any_of(fc.corners.begin(), fc.corners.end(),
                             [&](QPointF c) { return _near(pos, c, HIT_TOL); }))
            shape = Qt::SizeFDiagCursor;
        else if (_hit_geom(*g, pos))
            shape = Qt::SizeAllCursor;
    }
    if (shape == Qt::ArrowCursor && _topmost_at(pos)) shape = Qt::SizeAllCursor;
    setCursor(shape);
}
