// SPDX-License-Identifier: MIT
// Canvas state, the image-to-widget mapping, hit geometry and painting.
#include "ui/preview_widget.h"

#include "app/i18n.h"
#include "ui/broken_mark.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

using namespace canvas;

namespace {

// The hint line's baseline, above the bottom edge.
constexpr int HINT_BASELINE = 12;

constexpr double deg_to_rad(double deg) {
    return deg * std::numbers::pi / 180.0;
}

} // namespace

// The spinner's timer advances one of twelve steps every 80 ms, so a full turn takes 960 ms, and
// each tick repaints only the spinner's square rather than the whole canvas; set_loading starts
// and stops it.
PreviewWidget::PreviewWidget(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(260);
    setMouseTracking(true); // cursor feedback on moves without a button
    setFocusPolicy(Qt::StrongFocus);
    _busy_timer = new QTimer(this);
    _busy_timer->setInterval(80);
    connect(_busy_timer, &QTimer::timeout, this, [this] {
        _busy_step = (_busy_step + 1) % 12;
        update(_busy_rect());
    });
}

void PreviewWidget::set_loading(bool loading) {
    // Returning on no change keeps a repeated call from restarting the timer or forcing a repaint.
    if (loading == _loading) return;
    _loading = loading;
    if (loading) {
        // A gesture in progress ends here: its pieces belong to the picture going away.
        if (_mode != GestureMode::None) _end_gesture();
        _busy_timer->start();
    } else {
        _busy_timer->stop();
    }
    update();
}

QRect PreviewWidget::_busy_rect() const {
    constexpr int SIDE = 36;
    return QRect((width() - SIDE) / 2, (height() - SIDE) / 2, SIDE, SIDE);
}

// Spoke i is drawn pointing up and the painter then turns 30 degrees, so twelve spokes close the
// circle; its age counts the steps since it was brightest.
void PreviewWidget::_paint_busy(QPainter& p) const {
    // Twelve spokes, the brightest one turning.
    const QRectF box = _busy_rect();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.center());
    for (int i = 0; i < 12; ++i) {
        const int age = (_busy_step - i + 12) % 12;
        QColor c = ACCENT;
        // Alpha falls by an eighth per step of age down to a floor: age 0 gives 1.0, age 4 gives
        // 0.5, and age 7 or more gives 0.15.
        c.setAlphaF(std::max(0.15, 1.0 - age / 8.0));
        p.setPen(QPen(c, 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -box.height() / 2 + 3), QPointF(0, -box.height() / 4));
        p.rotate(30.0);
    }
    p.restore();
}

// A new render replaces every frame with what it placed, and any live edit is dropped; the zoom
// and pan are kept, so the view stays where the user put it.
void PreviewWidget::set_pixmap(const QPixmap& pm, const GeometryMap& geometry) {
    _pixmap = pm;
    _geom.clear();
    for (const auto& [kind, g] : geometry)
        _geom.emplace_back(kind, FrameGeometry(g));
    _editing = false;
    _edit_base = QPixmap();
    _edit_block = QPixmap();
    // The mode is reset directly rather than through _end_gesture, so no sig_edit_end comes from
    // here; _loading is set afterwards, so set_loading finds no gesture left to end.
    _mode = GestureMode::None;
    _unreadable.reset();
    set_loading(false);
    // The selection survives only when the new render placed a frame for that kind.
    if (_selected && !_geom_of(*_selected)) _selected.reset();
    update();
}

// Unlike set_pixmap, this also returns the zoom to the fit and the pan to centre, and closes an
// open editor without committing; the text cache is left as it is.
void PreviewWidget::clear() {
    _close_editor(false);
    _pixmap = QPixmap();
    _geom.clear();
    _selected.reset();
    _editing = false;
    _edit_base = QPixmap();
    _edit_block = QPixmap();
    _mode = GestureMode::None;
    _zoom = 1.0;
    _pan = {};
    _unreadable.reset();
    set_loading(false);
    update();
}

void PreviewWidget::show_unreadable(const QString& reason) {
    // clear runs first because it resets the reason; the repaint it queues comes later and finds
    // the reason set and no pixmap.
    clear();
    _unreadable = reason;
}

void PreviewWidget::begin_edit(const QString& kind, const QPixmap& base_pm, const QPixmap& block_pm,
                               const LayerGeometry& geom) {
    const auto k = kind_from_id(kind);
    // Refused while the text editor is open or for an unknown kind; the kind becomes selected
    // without sig_selected being emitted.
    if (_editor || !k) return;
    _editing = true;
    _selected = *k;
    _edit_base = base_pm;
    _edit_block = block_pm;
    // The window's geometry replaces the frame, or adds one when the last render did not place
    // this kind.
    if (FrameGeometry* g = _geom_of(*k))
        *g = FrameGeometry(geom);
    else
        _geom.emplace_back(*k, FrameGeometry(geom));
    update();
}

bool PreviewWidget::is_editing(const QString& kind) const {
    return _editing && _selected && kind_id(*_selected) == kind;
}

void PreviewWidget::set_text_content(const QString& kind, const QString& text) {
    if (const auto k = kind_from_id(kind)) _text_cache[*k] = text;
}

// While editing, the edit base stands in for the rendered pixmap in the mapping, the hit tests and
// the painting.
const QPixmap& PreviewWidget::_base_pm() const {
    return _editing && !_edit_base.isNull() ? _edit_base : _pixmap;
}

Fit PreviewWidget::_fit() const {
    return _fit_at(_zoom, _pan);
}

// The scale fits the picture into the widget less an 8 px margin per side and the hint band, times
// the zoom. Example: widget 816x636, band 20, picture 1000x500 give vw 800, vh 600, s = min(0.8,
// 1.2) = 0.8, ox = 8, oy = (616 - 400) / 2 = 108.
Fit PreviewWidget::_fit_at(double zoom, QPointF pan) const {
    const QPixmap& pm = _base_pm();
    if (pm.isNull()) return {};
    const int band = _hint_band();
    // At least 1, so a widget smaller than its margins still yields a positive scale.
    const double vw = std::max(1, width() - 16);
    const double vh = std::max(1, height() - 16 - band);
    const double s = std::min(vw / pm.width(), vh / pm.height()) * zoom;
    return {s, (width() - pm.width() * s) / 2.0 + pan.x(),
            (height() - band - pm.height() * s) / 2.0 + pan.y()};
}

void PreviewWidget::_zoom_to(double zoom, QPointF anchor) {
    const Fit before = _fit();
    // The image point under the anchor is taken with the current fit, before the zoom changes.
    const QPointF image_point((anchor.x() - before.ox) / before.s,
                              (anchor.y() - before.oy) / before.s);
    _zoom = std::clamp(zoom, ZOOM_MIN, ZOOM_MAX);
    // At or below the fit the picture stays centred; above it the point under the pointer
    // stays where it is.
    if (_zoom <= 1.0) {
        _pan = {};
    } else {
        const Fit centred = _fit_at(_zoom, {});
        // The pan is chosen so that this image point maps back onto the anchor under the centred
        // fit at the new zoom.
        _pan = QPointF(anchor.x() - image_point.x() * centred.s - centred.ox,
                       anchor.y() - image_point.y() * centred.s - centred.oy);
    }
    update();
}

// A zoom of 1 / fit scale makes one picture pixel one widget pixel: with a fit scale of 0.8 that
// is 1.25; when the zoom is already there, it goes back to 1.0. The clamp in _zoom_to can keep the
// exact value from being reached.
void PreviewWidget::_toggle_one_to_one(QPointF anchor) {
    const double fit_s = _fit_at(1.0, {}).s;
    const double one_to_one = 1.0 / fit_s;
    _zoom_to(std::abs(_zoom - one_to_one) < 1e-9 ? 1.0 : one_to_one, anchor);
}

FrameCorners PreviewWidget::_frame_corners(const FrameGeometry& g, double s, double ox, double oy) {
    const QPointF c(ox + g.cx * s, oy + g.cy * s);
    const double hw = g.w * s / 2.0;
    const double hh = g.h * s / 2.0;
    const double a = deg_to_rad(g.angle);
    const double cs = std::cos(a);
    const double sn = std::sin(a);
    // The offsets run top-left, top-right, bottom-right, bottom-left; corners 0 and 1 form the
    // frame's top edge, from whose middle the rotation handle's line is drawn.
    const std::array<QPointF, 4> offsets = {QPointF(-hw, -hh), QPointF(hw, -hh), QPointF(hw, hh),
                                            QPointF(-hw, hh)};
    FrameCorners out{c, {}};
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const double dx = offsets[i].x();
        const double dy = offsets[i].y();
        // With y pointing down, a positive angle turns the frame clockwise on screen.
        out.corners[i] = QPointF(c.x() + dx * cs - dy * sn, c.y() + dx * sn + dy * cs);
    }
    return out;
}

// ROT_HANDLE_DIST from the centre along the frame's up direction: straight above at 0 degrees and
// to the right at 90, the convention mouseMoveEvent uses when it sets the angle.
QPointF PreviewWidget::_rot_handle(QPointF c, const FrameGeometry& g) {
    const double a = deg_to_rad(g.angle);
    return c + ROT_HANDLE_DIST * QPointF(std::sin(a), -std::cos(a));
}

QRect PreviewWidget::_frame_bounds(const FrameGeometry& g, const Fit& f) {
    const FrameCorners fc = _frame_corners(g, f.s, f.ox, f.oy);
    // Extremes by hand: QRectF's union skips empty rectangles, and points are empty.
    const QPointF handle = _rot_handle(fc.center, g);
    double left = handle.x(), right = handle.x(), top = handle.y(), bottom = handle.y();
    for (const QPointF& c : fc.corners) {
        left = std::min(left, c.x());
        right = std::max(right, c.x());
        top = std::min(top, c.y());
        bottom = std::max(bottom, c.y());
    }
    const double pad = HANDLE_R + 3; // handle radius plus pen widths and rounding
    return QRectF(QPointF(left - pad, top - pad), QPointF(right + pad, bottom + pad))
        .toAlignedRect();
}

// The pointer's offset is turned by minus the angle into the frame's unrotated axes and compared
// with its half extents; points on an edge count as hits.
bool PreviewWidget::_hit_geom(const FrameGeometry& g, QPointF pos) const {
    const Fit f = _fit();
    const QPointF d = pos - QPointF(f.ox + g.cx * f.s, f.oy + g.cy * f.s);
    const double b = deg_to_rad(-g.angle);
    const double lx = d.x() * std::cos(b) - d.y() * std::sin(b);
    const double ly = d.x() * std::sin(b) + d.y() * std::cos(b);
    return std::abs(lx) <= g.w * f.s / 2.0 && std::abs(ly) <= g.h * f.s / 2.0;
}

std::optional<OverlayKind> PreviewWidget::_topmost_at(QPointF pos) const {
    // The first hit in HIT_ORDER wins, so that order, not the order of _geom, decides which of two
    // overlapping layers is taken.
    for (OverlayKind kind : HIT_ORDER)
        if (const FrameGeometry* g = _geom_of(kind); g && _hit_geom(*g, pos)) return kind;
    return std::nullopt;
}

const FrameGeometry* PreviewWidget::_geom_of(OverlayKind kind) const {
    for (const auto& [k, g] : _geom)
        if (k == kind) return &g;
    return nullptr;
}

FrameGeometry* PreviewWidget::_geom_of(OverlayKind kind) {
    // The mutable lookup reuses the const one; the cast is sound because *this is not const here.
    return const_cast<FrameGeometry*>(std::as_const(*this)._geom_of(kind));
}

void PreviewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(23, 25, 28));
    const QPixmap& pm = _base_pm();
    if (pm.isNull()) {
        // Without a picture the busy spinner comes first, then the unreadable notice, then the
        // placeholder.
        if (_loading) return _paint_busy(p);
        if (_unreadable) return _paint_unreadable(p);
        p.setPen(QColor(90, 95, 102));
        p.drawText(rect(), Qt::AlignCenter, i18n::tr_shown("pv_placeholder"));
        return;
    }
    const Fit f = _fit();
    // The drawn size is rounded and kept at least 1 px on each side, so _shown_pm never scales to
    // an empty size.
    const QSize size(std::max(1, qRound(pm.width() * f.s)), std::max(1, qRound(pm.height() * f.s)));
    p.drawPixmap(QPoint(qRound(f.ox), qRound(f.oy)), _shown_pm(pm, size));
    if (_loading) {
        // The previous picture stays, dimmed, without its frames: it is not the one selected.
        p.fillRect(rect(), QColor(23, 25, 28, 150));
        return _paint_busy(p);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const FrameGeometry* sel = _selected ? _geom_of(*_selected) : nullptr;
    // While editing, the edit block is drawn into the selected frame, translated and rotated with
    // it, so live gestures show the moved block over the edit base.
    if (_editing && !_edit_block.isNull() && sel) {
        p.save();
        p.translate(f.ox + sel->cx * f.s, f.oy + sel->cy * f.s);
        p.rotate(sel->angle);
        p.drawPixmap(QRectF(-sel->w * f.s / 2.0, -sel->h * f.s / 2.0, sel->w * f.s, sel->h * f.s),
                     _edit_block, QRectF(_edit_block.rect()));
        p.restore();
    }

    // The band stays the canvas's own also when a zoomed-in photo reaches into it; frames
    // come after it, so the handles of a layer at the photo's bottom edge stay whole.
    const int band_top = height() - 8 - _hint_band();
    p.fillRect(QRect(0, band_top, width(), height() - band_top), QColor(23, 25, 28));
    p.setPen(QColor(138, 143, 150));
    // The static text is prepared again only when the hint's wording changes.
    if (const QString hint = _hint_text(); hint != _hint_line.text()) {
        _hint_line.setText(hint);
        _hint_line.setTextFormat(Qt::PlainText);
        _hint_line.prepare(QTransform(), font());
    }
    p.drawStaticText(QPointF(10, height() - HINT_BASELINE - fontMetrics().ascent()), _hint_line);

    _paint_frames(p, f);
    _paint_off_photo_hint(p);
}

// Example: with a font ascent of 13 the band is 12 + 13 + 3 - 8 = 20 px.
int PreviewWidget::_hint_band() const {
    // From the photo's usual 8 px margin down to the hint's baseline, with 3 px clear above
    // the text.
    return HINT_BASELINE + fontMetrics().ascent() + 3 - 8;
}

// The scaled copy is kept per source pixmap (its cache key) and size, so repaints at an unchanged
// zoom reuse it; the reference returned points at the member until the next rescale.
const QPixmap& PreviewWidget::_shown_pm(const QPixmap& pm, QSize size) const {
    if (pm.size() == size) return pm;
    if (_shown_key != pm.cacheKey() || _shown.size() != size) {
        _shown = pm.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        _shown_key = pm.cacheKey();
    }
    return _shown;
}

QString PreviewWidget::_hint_text() const {
    // The zoom percentage shows only when no layer frames are placed; otherwise the editing hint
    // takes the line.
    return _geom.empty() ? i18n::tr_shown("pv_zoom", static_cast<int>(_zoom * 100.0))
                         : i18n::tr_shown("pv_hint_edit");
}

void PreviewWidget::_paint_unreadable(QPainter& p) const {
    constexpr int MARK = 64;
    const int text_w = std::max(1, width() - 40);
    QFont title_font = font();
    title_font.setPixelSize(16);
    title_font.setBold(true);
    const QString title = i18n::tr_shown("pv_unreadable");
    const QRect reason_box =
        fontMetrics().boundingRect(QRect(0, 0, text_w, 1000), Qt::TextWordWrap, *_unreadable);
    const int title_h = QFontMetrics(title_font).height();
    // The block is the mark, a 12 px gap, the title, a 6 px gap and the wrapped reason; it is
    // centred vertically but starts at least 4 px from the top.
    const int total = MARK + 12 + title_h + 6 + reason_box.height();
    int y = std::max(4, (height() - total) / 2);
    p.drawPixmap((width() - MARK) / 2, y, broken_mark::pixmap(MARK));
    y += MARK + 12;
    p.setFont(title_font);
    p.setPen(QColor(220, 223, 228));
    p.drawText(QRect(20, y, text_w, title_h), Qt::AlignHCenter, title);
    y += title_h + 6;
    p.setFont(font());
    p.setPen(QColor(138, 143, 150));
    p.drawText(QRect(20, y, text_w, reason_box.height()), Qt::AlignHCenter | Qt::TextWordWrap,
               *_unreadable);
}

bool PreviewWidget::_off_photo(const FrameGeometry& g, QSize photo) {
    // Half a pixel of slack: a block flush with the edge is inside.
    constexpr double SLACK = 0.5;
    // Scale 1 at offset 0 gives the corners in photo pixels, the units of `photo`.
    const FrameCorners fc = _frame_corners(g, 1.0, 0.0, 0.0);
    return std::any_of(fc.corners.begin(), fc.corners.end(), [&](const QPointF& c) {
        return c.x() < -SLACK || c.y() < -SLACK || c.x() > photo.width() + SLACK ||
               c.y() > photo.height() + SLACK;
    });
}

std::vector<OverlayKind> PreviewWidget::_off_photo_kinds() const {
    std::vector<OverlayKind> kinds;
    const QSize photo = _base_pm().size();
    for (const auto& [kind, g] : _geom)
        if (_off_photo(g, photo)) kinds.push_back(kind);
    return kinds;
}

// One line at the top left, on a dark plate so that it reads over any photo.
void PreviewWidget::_paint_off_photo_hint(QPainter& p) const {
    if (_off_photo_kinds().empty()) return;
    const QString text = i18n::tr_shown("pv_off_photo");
    const QRect box = fontMetrics().boundingRect(text).adjusted(-8, -4, 8, 4).translated(18, 22);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(23, 25, 28, 210));
    p.drawRoundedRect(box, 4, 4);
    p.setPen(FRAME_WARN);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

// Frames of layers not selected are thin dashed outlines; the selected one is solid, with corner
// handles and a rotation handle on a line from the top edge's middle; either turns the warning
// colour when it leaves the photo.
void PreviewWidget::_paint_frames(QPainter& p, const Fit& f) const {
    const QSize photo = _base_pm().size();
    for (const auto& [kind, g] : _geom) {
        const FrameCorners fc = _frame_corners(g, f.s, f.ox, f.oy);
        const auto& c = fc.corners;
        const QPointF outline[5] = {c[0], c[1], c[2], c[3], c[0]};
        const bool off = _off_photo(g, photo);
        p.setBrush(Qt::NoBrush);
        if (kind != _selected) {
            p.setPen(off ? QPen(FRAME_WARN, 1.4, Qt::DashLine) : QPen(FRAME_IDLE, 1, Qt::DashLine));
            p.drawPolyline(outline, 5);
            continue;
        }
        p.setPen(QPen(off ? FRAME_WARN : ACCENT, 1.6));
        p.drawPolyline(outline, 5);
        p.setBrush(ACCENT);
        p.setPen(QPen(QColor(255, 255, 255), 1));
        for (const QPointF& corner : c)
            p.drawEllipse(corner, HANDLE_R, HANDLE_R);
        const QPointF handle = _rot_handle(fc.center, g);
        p.setPen(QPen(ACCENT, 1.4));
        p.drawLine((c[0] + c[1]) / 2.0, handle);
        p.drawEllipse(handle, HANDLE_R, HANDLE_R);
    }
}
