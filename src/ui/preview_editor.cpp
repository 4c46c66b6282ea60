// SPDX-License-Identifier: MIT
// The in-place text editor opened by a double click on a text layer.
#include "ui/preview_widget.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextDocument>
#include <algorithm>

using namespace canvas;

namespace {

constexpr double EDITOR_MIN_W = 150.0;
constexpr double EDITOR_MIN_H = 48.0;
constexpr double EDITOR_LEAD = 4.0; // least distance from the left and top edges
constexpr double EDITOR_TAIL = 8.0; // least distance from the right and bottom edges

const QString EDITOR_STYLE = QStringLiteral(
    "QPlainTextEdit { background: rgba(28,30,34,240); color:#fff; border: 2px solid #4c8dff; "
    "border-radius:4px; padding:4px; }");
constexpr double EDITOR_CHROME = 2.0 + 4.0; // border and padding on each side

// One axis of the editor's rectangle: start and length, in widget pixels, truncated.
// The far edge cuts the length, but never below `least`: a frame that starts too close to it
// keeps the minimum length and the editor is pushed back inside the canvas.
std::pair<int, int> editor_span(double lo, double hi, double min_len, double least, double extent) {
    const double start = std::max(EDITOR_LEAD, lo);
    const double len = std::min(std::max(min_len, hi - lo), extent - start - EDITOR_TAIL);
    if (static_cast<int>(len) >= least) return {static_cast<int>(start), static_cast<int>(len)};
    const double pushed = std::max(0.0, std::min(start, extent - EDITOR_TAIL - min_len));
    return {static_cast<int>(pushed), static_cast<int>(min_len)};
}

} // namespace

void PreviewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (_pixmap.isNull() || _loading || event->button() != Qt::LeftButton) return;
    const auto kind = _topmost_at(event->position());
    // On empty space: one preview pixel per screen pixel around the pointer, and back.
    if (!kind) return _toggle_one_to_one(event->position());
    if (std::find(TEXT_KINDS.begin(), TEXT_KINDS.end(), *kind) == TEXT_KINDS.end()) return;
    _select(*kind);
    // The window answers drag_begin with the panel's text and begin_edit; both must come
    // before the editor exists, since begin_edit is refused while it is open.
    emit sig_selected(kind_id(*kind));
    emit sig_drag_begin(kind_id(*kind));
    _open_editor(*kind);
}

void PreviewWidget::_open_editor(OverlayKind kind) {
    _close_editor(false);
    const FrameGeometry* g = _geom_of(kind);
    if (!g) return;
    const Fit f = _fit();
    const auto corners = _frame_corners(*g, f.s, f.ox, f.oy).corners;
    const auto [min_x, max_x] =
        std::minmax({corners[0].x(), corners[1].x(), corners[2].x(), corners[3].x()});
    const auto [min_y, max_y] =
        std::minmax({corners[0].y(), corners[1].y(), corners[2].y(), corners[3].y()});
    auto* ed = new QPlainTextEdit(this);
    ed->setStyleSheet(EDITOR_STYLE);
    ed->ensurePolished();
    // One line of the editor's own font with its frame, padding and margins: a bottom caption
    // must not leave it a sliver too low to show what is typed.
    const double line_h =
        ed->fontMetrics().lineSpacing() + 2.0 * (ed->document()->documentMargin() + EDITOR_CHROME);
    const double min_h = std::max(EDITOR_MIN_H, line_h);
    const auto [x, w] = editor_span(min_x, max_x, EDITOR_MIN_W, 1.0, width());
    // Over the photo's part of the canvas, above the hint's band.
    const auto [y, h] = editor_span(min_y, max_y, min_h, min_h, height() - _hint_band());

    const auto cached = _text_cache.find(kind);
    ed->setPlainText(cached == _text_cache.end() ? QString() : cached->second);
    ed->setGeometry(x, y, w, h);
    ed->installEventFilter(this);
    ed->show();
    ed->setFocus();
    ed->selectAll();
    _editor = ed;
    _editor_kind = kind;
}

void PreviewWidget::_close_editor(bool commit) {
    if (!_editor) return;
    // Cleared first: whatever the closing sets off (the editor's own focus loss, a re-render
    // from the text signal) must find no editor open.
    QPlainTextEdit* ed = _editor;
    const OverlayKind kind = *_editor_kind;
    _editor = nullptr;
    _editor_kind.reset();

    ed->removeEventFilter(this);
    const QString text = ed->toPlainText();
    // Take the focus back before hiding, or Qt hands it to the next control of the window.
    if (ed->hasFocus()) setFocus(Qt::OtherFocusReason);
    ed->hide();
    ed->deleteLater();

    const auto cached = _text_cache.find(kind);
    const QString old = cached == _text_cache.end() ? QString() : cached->second;
    if (commit && text != old) emit sig_text_edit(kind_id(kind), text);
}

bool PreviewWidget::eventFilter(QObject* obj, QEvent* event) {
    if (!_editor || obj != _editor) return QWidget::eventFilter(obj, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            _close_editor(false);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            _close_editor(true);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // The editor's own context menu takes the focus for a moment; that is not leaving it.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) _close_editor(true);
    }
    return QWidget::eventFilter(obj, event);
}
