// SPDX-License-Identifier: MIT
// The preview canvas: the rendered preview fitted into the widget, one frame per placed layer,
// and direct manipulation of the layers (drag, corner scaling, rotation handle, in-place text
// editor). Display and hit geometry live in preview_widget.cpp, mouse and keys in
// preview_gestures.cpp, the text editor in preview_editor.cpp.
#pragma once

#include "model/overlay_params.h"

#include <QColor>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointF>
#include <QPointer>
#include <QStaticText>
#include <QWidget>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace canvas {

inline const QColor ACCENT{76, 141, 255};
inline const QColor FRAME_IDLE{255, 255, 255, 70};
// A frame whose block runs past the photo's edge, and the line that says so.
inline const QColor FRAME_WARN{240, 173, 78};
inline constexpr int HANDLE_R = 6;         // widget pixels
inline constexpr int ROT_HANDLE_DIST = 26; // widget pixels, from the frame's centre
inline constexpr int HIT_TOL = 10;         // widget pixels, handles only
// Topmost layer first: the reverse of the compositing order.
inline constexpr std::array<OverlayKind, 4> HIT_ORDER = {
    OverlayKind::FreeText, OverlayKind::Sticker, OverlayKind::ImageWatermark,
    OverlayKind::TextWatermark};
inline constexpr std::array<OverlayKind, 2> TEXT_KINDS = {OverlayKind::TextWatermark,
                                                           OverlayKind::FreeText};

inline constexpr double ZOOM_STEP = 1.12;
inline constexpr double ZOOM_STEP_OUT = 0.8928571428571428; // 1 / 1.12
inline constexpr double ZOOM_MIN = 0.2;
inline constexpr double ZOOM_MAX = 4.0;

// The canvas's own copy of a layer's placement. Sizes are real so that a corner drag scales the
// frame and block smoothly instead of in whole image pixels.
struct FrameGeometry {
    double cx = 0.0;
    double cy = 0.0;
    double w = 0.0;
    double h = 0.0;
    double angle = 0.0; // degrees, clockwise on screen
    FrameGeometry() = default;
    FrameGeometry(double cx_, double cy_, double w_, double h_, double angle_)
        : cx(cx_), cy(cy_), w(w_), h(h_), angle(angle_) {}
    FrameGeometry(const LayerGeometry& g) : cx(g.cx), cy(g.cy), w(g.w), h(g.h), angle(g.angle) {}
};

struct Fit {
    double s = 1.0;
    double ox = 0.0;
    double oy = 0.0;
};

// Corners in the order top left, top right, bottom right, bottom left of the unrotated frame.
struct FrameCorners {
    QPointF center;
    std::array<QPointF, 4> corners;
};

enum class GestureMode { None, Move, Resize, Rotate };

// Start values of a gesture; which fields count depends on the mode.
struct DragStart {
    QPointF grab;   // move: press position minus the frame's centre
    QPointF center; // resize: the frame's centre at the press
    double start_dist = 0.0;
    double start_w = 0.0;
    double start_h = 0.0;
};

} // namespace canvas

class QTimer;

class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWidget(QWidget* parent = nullptr);

    // After every full render. Ends live edit and any gesture; keeps the selection only when the
    // selected kind is still placed (no signal otherwise); keeps the zoom and an open editor.
    void set_pixmap(const QPixmap& pm, const GeometryMap& geometry = {});
    // Closes the editor without committing and resets everything, zoom included. No signal.
    void clear();
    // As clear(), then the canvas says that the selected file cannot be read, and why.
    void show_unreadable(const QString& reason);
    // While the selected image's base is decoded elsewhere: the previous picture dimmed under a
    // turning busy mark, and no gesture starts. set_pixmap, clear and show_unreadable end it.
    void set_loading(bool loading);
    bool is_loading() const { return _loading; }
    // Live edit of `kind`: the canvas shows `base_pm` and draws `block_pm` itself at the
    // gesture's geometry. Ignored while the text editor is open or for an unknown kind.
    void begin_edit(const QString& kind, const QPixmap& base_pm, const QPixmap& block_pm,
                    const LayerGeometry& geom);
    bool is_editing(const QString& kind) const;
    // The text an in-place editor opens with, and compares a commit against.
    void set_text_content(const QString& kind, const QString& text);

signals:
    void sig_selected(const QString& kind); // empty when nothing is selected
    void sig_drag_begin(const QString& kind);
    void sig_move_live(const QString& kind, double fx, double fy);
    void sig_resize_live(const QString& kind, double factor);
    void sig_rotate_live(const QString& kind, double angle);
    void sig_edit_end();
    void sig_text_edit(const QString& kind, const QString& text);
    // An arrow key with a layer selected: move it by (dx, dy) pixels of the photo (10 with
    // Shift held, else 1).
    void sig_nudge(const QString& kind, int dx, int dy);
    // Delete with a layer selected: switch that layer off.
    void sig_switch_off(const QString& kind);

public:
    // Internals, public so that the tests can check the geometry and the state directly.
    const QPixmap& _base_pm() const;
    canvas::Fit _fit() const;
    canvas::Fit _fit_at(double zoom, QPointF pan) const;
    // Zooms keeping the image point under `anchor` in place (centred at or below the fit).
    void _zoom_to(double zoom, QPointF anchor);
    // One pixel of the preview per screen pixel at `anchor`, or back to the fit from there.
    void _toggle_one_to_one(QPointF anchor);
    static canvas::FrameCorners _frame_corners(const canvas::FrameGeometry& g, double s,
                                                double ox, double oy);
    static QPointF _rot_handle(QPointF c, const canvas::FrameGeometry& g);
    // Widget pixels a layer's frame, block, corners and handle may paint.
    static QRect _frame_bounds(const canvas::FrameGeometry& g, const canvas::Fit& f);
    bool _hit_geom(const canvas::FrameGeometry& g, QPointF pos) const;
    std::optional<OverlayKind> _topmost_at(QPointF pos) const;
    const canvas::FrameGeometry* _geom_of(OverlayKind kind) const;
    canvas::FrameGeometry* _geom_of(OverlayKind kind);
    // The line at the bottom left: the edit hint when any layer is placed, else the zoom.
    QString _hint_text() const;
    // Height of the strip along the bottom that the fit leaves to the hint line, so the line
    // never covers the photo (a caption at its bottom edge least of all).
    int _hint_band() const;
    // Whether the layer's rotated block reaches past the edge of a photo of `photo` pixels.
    static bool _off_photo(const canvas::FrameGeometry& g, QSize photo);
    // The kinds whose blocks run off the shown photo, in frame order.
    std::vector<OverlayKind> _off_photo_kinds() const;
    void _deselect();
    void _update_cursor(QPointF pos);
    void _open_editor(OverlayKind kind);
    void _close_editor(bool commit);

    QPixmap _pixmap;
    // Entry order is the order in which kinds were first entered; frames are drawn in it.
    std::vector<std::pair<OverlayKind, canvas::FrameGeometry>> _geom;
    double _zoom = 1.0;
    QPointF _pan; // widget pixels the picture is moved from the centre, only when zoomed in
    bool _panning = false;
    QPointF _pan_grab; // pointer minus _pan at the start of a pan
    bool _space_down = false;
    std::optional<OverlayKind> _selected;
    bool _editing = false;
    QPixmap _edit_base;
    QPixmap _edit_block;
    canvas::GestureMode _mode = canvas::GestureMode::None;
    canvas::DragStart _drag;
    std::map<OverlayKind, QString> _text_cache;
    QPointer<QPlainTextEdit> _editor;
    std::optional<OverlayKind> _editor_kind;
    std::optional<QString> _unreadable; // the reason, while the notice is shown
    bool _loading = false;
    int _busy_step = 0; // of the busy mark's turn
    QTimer* _busy_timer = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // A Space released elsewhere never reaches the canvas.
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void _select(OverlayKind kind);
    // True when the key moved the selected layer.
    bool _nudge(QKeyEvent* event);
    void _start_gesture(canvas::GestureMode mode, const canvas::DragStart& drag);
    void _end_gesture();
    void _paint_frames(QPainter& p, const canvas::Fit& f) const;
    void _paint_off_photo_hint(QPainter& p) const;
    void _paint_unreadable(QPainter& p) const;
    void _paint_busy(QPainter& p) const;
    QRect _busy_rect() const;
    const QPixmap& _shown_pm(const QPixmap& pm, QSize size) const;

    // The base scaled to the canvas once, not on every paint: a smooth scale per frame costs
    // several milliseconds and gestures repaint on every mouse move.
    mutable QPixmap _shown;
    mutable qint64 _shown_key = 0;
    // The hint line laid out once: shaping it on every paint cost a gesture's mouse move a
    // quarter of its time.
    QStaticText _hint_line;
};
