// SPDX-License-Identifier: MIT
// Direct manipulation on the canvas, driven with QTest mouse, wheel and key events.
// Every canvas here has the fit s = 1 with the image at (8, 8), so widget and image pixels agree.
#include "testutil.h"
#include "testutil_canvas.h"
#include "ui/preview_widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace canvas;
using testutil::layer_at;
using testutil::make_canvas;

using MaybeKind = std::optional<OverlayKind>;
// Both types are registered so they can serve as QTest data columns.
Q_DECLARE_METATYPE(MaybeKind)
Q_DECLARE_METATYPE(GestureMode)

namespace {

// Every test uses this widget size, so image point = widget point - (8, 8); for example, widget
// (300, 300) is image (292, 292).
constexpr QSize CANVAS(816, 616);

void press(QWidget& w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(&w, b, Qt::NoModifier, at);
}
void release(QWidget& w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(&w, b, Qt::NoModifier, at);
}
// Moves with the given buttons held, left by default; Qt::NoButton makes it a hover, as
// lost_release and cursor_feedback use.
void move(QWidget& w, QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
    testutil::mouse_move(w, at, held);
}

// Sends Escape straight to the canvas; true when the canvas consumed it.
bool escape(QWidget& w) {
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &ev);
    return ev.isAccepted();
}

// A vertical wheel of dy at the widget's centre, with only the angle delta set; returns whether
// the canvas accepted it.
bool wheel(QWidget& w, int dy) {
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QWheelEvent ev(at, w.mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &ev);
    return ev.isAccepted();
}

// The first argument of each emission, that is, the kind ids; an empty string is a deselection.
QStringList kinds_of(const QSignalSpy& spy) {
    QStringList out;
    for (const auto& args : spy)
        out << args.at(0).toString();
    return out;
}

// Free text at (300, 300), 100 x 60: corners (250, 270) (350, 270) (350, 330) (250, 330); the
// rotation handle at (300, 274) lies inside the body. A sticker at (600, 300), 50 x 50.
GeometryMap two_layers() {
    return {{OverlayKind::FreeText, layer_at({300, 300}, 100, 60)},
            {OverlayKind::Sticker, layer_at({600, 300}, 50, 50)}};
}

QPixmap blank(QSize size) {
    QPixmap pm(size);
    pm.fill(Qt::gray);
    return pm;
}

} // namespace

class TestPreviewGestures : public QObject {
    Q_OBJECT

private slots:
    // With the free text selected, its handles reach 10 pixels along each axis and win over the
    // body. (360, 260) is 10 right of and 10 above the corner (350, 270), so it resizes, while
    // (361, 260) and (360, 259) fall outside and deselect. The rotation handle (300, 274) likewise
    // reaches (310, 264). A press on an unselected layer selects it and moves it.
    void press_starts_gesture_data() {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<GestureMode>("mode");
        QTest::addColumn<MaybeKind>("selected");
        QTest::addColumn<QStringList>("selected_signals");
        const MaybeKind free_text = OverlayKind::FreeText;
        QTest::newRow("rotation handle inside the tall frame")
            << QPoint(300, 274) << GestureMode::Rotate << free_text << QStringList();
        QTest::newRow("rotation handle, 10 off both ways")
            << QPoint(310, 264) << GestureMode::Rotate << free_text << QStringList();
        QTest::newRow("corner, 10 right and 10 above")
            << QPoint(360, 260) << GestureMode::Resize << free_text << QStringList();
        QTest::newRow("corner, 10 left and 10 below, inside the body")
            << QPoint(340, 280) << GestureMode::Resize << free_text << QStringList();
        QTest::newRow("corner, 11 right")
            << QPoint(361, 260) << GestureMode::None << MaybeKind() << QStringList{""};
        QTest::newRow("corner, 11 above")
            << QPoint(360, 259) << GestureMode::None << MaybeKind() << QStringList{""};
        QTest::newRow("body") << QPoint(320, 310) << GestureMode::Move << free_text
                              << QStringList();
        QTest::newRow("another layer") << QPoint(600, 300) << GestureMode::Move
                                       << MaybeKind(OverlayKind::Sticker) << QStringList{"sticker"};
        QTest::newRow("empty space")
            << QPoint(100, 500) << GestureMode::None << MaybeKind() << QStringList{""};
    }
    void press_starts_gesture() {
        QFETCH(QPoint, pos);
        QFETCH(GestureMode, mode);
        QFETCH(MaybeKind, selected);
        QFETCH(QStringList, selected_signals);
        auto w = make_canvas(CANVAS, two_layers());
        // Selected directly, with no signal, so only the press's own signals reach the spies.
        w->_selected = OverlayKind::FreeText;
        QSignalSpy sel(w.get(), &PreviewWidget::sig_selected);
        QSignalSpy begin(w.get(), &PreviewWidget::sig_drag_begin);
        press(*w, pos);
        QCOMPARE(w->_mode, mode);
        QCOMPARE(w->_selected, selected);
        QCOMPARE(kinds_of(sel), selected_signals);
        // Every press that starts a gesture emits drag_begin with the id of the layer then
        // selected; a press that starts none emits no drag_begin.
        const QStringList begun =
            mode == GestureMode::None ? QStringList() : QStringList{kind_id(*selected)};
        QCOMPARE(kinds_of(begin), begun);
    }

    void state_is_set_before_drag_begin() {
        auto w = make_canvas(CANVAS, two_layers());
        GestureMode seen = GestureMode::None;
        // The main window answers drag_begin with begin_edit and edit_end with a full render.
        connect(w.get(), &PreviewWidget::sig_drag_begin, w.get(), [&](const QString& kind) {
            // _mode is already Move inside the drag_begin handler, so a handler that calls
            // begin_edit finds the gesture under way.
            seen = w->_mode;
            w->begin_edit(kind, blank({800, 600}), blank({50, 50}), layer_at({600, 300}, 50, 50));
        });
        connect(w.get(), &PreviewWidget::sig_edit_end, w.get(), [&] {
            w->set_pixmap(blank({800, 600}), two_layers());
        });
        press(*w, {600, 300});
        QCOMPARE(seen, GestureMode::Move);
        QVERIFY(w->is_editing("sticker"));
        release(*w, {600, 300});
        // The release emits edit_end, whose handler's set_pixmap ends the live edit; the sticker
        // stays selected.
        QVERIFY(!w->is_editing("sticker"));
        QCOMPARE(w->_selected, MaybeKind(OverlayKind::Sticker));
    }

    // The factor is the pointer's distance from the frame centre divided by start_dist: (364, 252)
    // is 80 from (300, 300), so 80 / 40 = 2, and (284, 312) is 20, so 20 / 40 = 0.5. For the small
    // frame start_dist is 8, not the press's 3, so a move to 16 gives 2. In the last row the width
    // stops at 60 x 0.2 = 12 pixels.
    void resize_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<double>("start_dist");
        QTest::addColumn<double>("factor");
        // 64 x 48 has its corners 40 pixels from the centre (300, 300).
        QTest::newRow("40 to 80 pixels doubles")
            << QSize(64, 48) << QPoint(332, 276) << QPoint(364, 252) << 40.0 << 2.0;
        QTest::newRow("any corner, 40 to 20 halves")
            << QSize(64, 48) << QPoint(268, 324) << QPoint(284, 312) << 40.0 << 0.5;
        // The top-left corner (295, 295) is within reach of a press 3 pixels from the centre.
        QTest::newRow("press 3 from the centre of a small frame")
            << QSize(10, 10) << QPoint(303, 300) << QPoint(316, 300) << 8.0 << 2.0;
        // Dragged onto the centre: the factor stops at 12 / 60.
        QTest::newRow("floor at 60 widget pixels wide")
            << QSize(60, 30) << QPoint(330, 285) << QPoint(300, 300) << std::hypot(30.0, 15.0)
            << 0.2;
    }
    void resize() {
        QFETCH(QSize, frame);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(double, start_dist);
        QFETCH(double, factor);
        auto w = make_canvas(CANVAS, {{OverlayKind::Sticker,
                                       layer_at({300, 300}, frame.width(), frame.height(), 0)}});
        w->_selected = OverlayKind::Sticker;
        QSignalSpy live(w.get(), &PreviewWidget::sig_resize_live);
        press(*w, from);
        QCOMPARE(w->_mode, GestureMode::Resize);
        QCOMPARE(w->_drag.start_dist, start_dist);
        move(*w, to);
        QCOMPARE(live.count(), 1);
        QCOMPARE(live.at(0).at(0).toString(), QString("sticker"));
        // One move emits one sig_resize_live with the kind id and the factor relative to the size
        // at the press.
        QCOMPARE(live.at(0).at(1).toDouble(), factor);
        const FrameGeometry* g = w->_geom_of(OverlayKind::Sticker);
        QCOMPARE(g->w, frame.width() * factor);
        QCOMPARE(g->h, frame.height() * factor);
        // 300 - 8 = 292: resizing scales about the centre.
        QCOMPARE(g->cx, 292.0); // the centre does not move
    }

    // The angle is measured clockwise from straight up around the centre (300, 300), from -180 up
    // to but not including 180. Right is 90, left -90, straight below -180, below right 135 and
    // above left -45. A move onto the centre has no direction, so nothing is emitted.
    void rotate_data() {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QVariant>("angle"); // invalid: nothing emitted
        QTest::newRow("right") << QPoint(400, 300) << QVariant(90.0);
        QTest::newRow("left") << QPoint(200, 300) << QVariant(-90.0);
        QTest::newRow("straight below, never 180") << QPoint(300, 400) << QVariant(-180.0);
        QTest::newRow("straight above") << QPoint(300, 200) << QVariant(0.0);
        QTest::newRow("below right") << QPoint(400, 400) << QVariant(135.0);
        QTest::newRow("above left") << QPoint(200, 200) << QVariant(-45.0);
        QTest::newRow("on the centre") << QPoint(300, 300) << QVariant();
    }
    void rotate() {
        QFETCH(QPoint, to);
        QFETCH(QVariant, angle);
        auto w = make_canvas(CANVAS, two_layers());
        w->_selected = OverlayKind::FreeText;
        QSignalSpy live(w.get(), &PreviewWidget::sig_rotate_live);
        press(*w, {300, 274});
        QCOMPARE(w->_mode, GestureMode::Rotate);
        move(*w, to);
        const FrameGeometry* g = w->_geom_of(OverlayKind::FreeText);
        if (!angle.isValid()) {
            QCOMPARE(live.count(), 0);
            // Adding 1.0 keeps QCOMPARE's relative fuzzy comparison usable for a value that should
            // be zero, where any tiny residue would fail.
            QCOMPARE(g->angle + 1.0, 1.0);
            return;
        }
        QCOMPARE(live.count(), 1);
        // The 1000 offset does the same for rows whose expected angle is 0.
        QCOMPARE(live.at(0).at(1).toDouble() + 1000.0, angle.toDouble() + 1000.0);
        QCOMPARE(g->angle + 1000.0, angle.toDouble() + 1000.0);
    }

    void move_reports_clamped_fractions() {
        auto w = make_canvas(CANVAS, two_layers());
        QSignalSpy live(w.get(), &PreviewWidget::sig_move_live);
        press(*w, {310, 300}); // grabbed 10 right of the centre
        move(*w, {910, 300});
        const FrameGeometry* g = w->_geom_of(OverlayKind::FreeText);
        QCOMPARE(g->cx, 892.0); // the frame follows the pointer past the image's right edge
        // The x fraction is clamped to 1.0 although the centre lies past the image's width; y is
        // 292 / 600 of the height.
        QCOMPARE(live.last().at(1).toDouble(), 1.0);
        QCOMPARE(live.last().at(2).toDouble(), 292.0 / 600.0);
        move(*w, {-50, 700});
        // At (-50, 700) the x fraction is clamped to 0, and y, at 692 past the height of 600, is
        // clamped to 1.
        QCOMPARE(live.last().at(1).toDouble() + 1.0, 1.0);
        QCOMPARE(live.last().at(2).toDouble(), 1.0);
        QCOMPARE(live.count(), 2);
    }

    void click_without_move() {
        auto w = make_canvas(CANVAS, two_layers());
        QSignalSpy sel(w.get(), &PreviewWidget::sig_selected);
        QSignalSpy begin(w.get(), &PreviewWidget::sig_drag_begin);
        QSignalSpy end(w.get(), &PreviewWidget::sig_edit_end);
        QSignalSpy moved(w.get(), &PreviewWidget::sig_move_live);
        QSignalSpy resized(w.get(), &PreviewWidget::sig_resize_live);
        QSignalSpy rotated(w.get(), &PreviewWidget::sig_rotate_live);
        // A click on the unselected sticker selects it and runs a whole gesture with no movement:
        // drag_begin on the press and edit_end on the release.
        QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {600, 300});
        QCOMPARE(kinds_of(sel), QStringList{"sticker"});
        QCOMPARE(kinds_of(begin), QStringList{"sticker"});
        QCOMPARE(end.count(), 1);
        // A second click on the selected layer selects nothing new.
        QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {600, 300});
        // The second click starts and ends a gesture again but emits no sig_selected, and since
        // nothing moved, no live signal was emitted.
        QCOMPARE(sel.count(), 1);
        QCOMPARE(begin.count(), 2);
        QCOMPARE(end.count(), 2);
        QCOMPARE(moved.count() + resized.count() + rotated.count(), 0);
        // A release without a gesture ends nothing.
        release(*w, {600, 300});
        QCOMPARE(end.count(), 2);
    }

    // The release went to a window manager's grab or another window: the next move, which holds
    // no button, ends the gesture where the last held move left it, as the release would have.
    void lost_release_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<GestureMode>("mode");
        QTest::newRow("move") << QPoint(320, 310) << GestureMode::Move;
        QTest::newRow("corner") << QPoint(350, 330) << GestureMode::Resize;
        QTest::newRow("rotation handle") << QPoint(300, 274) << GestureMode::Rotate;
    }
    void lost_release() {
        QFETCH(QPoint, from);
        QFETCH(GestureMode, mode);
        auto w = make_canvas(CANVAS, two_layers());
        w->_selected = OverlayKind::FreeText;
        QSignalSpy end(w.get(), &PreviewWidget::sig_edit_end);
        press(*w, from);
        QCOMPARE(w->_mode, mode);
        move(*w, {420, 380});
        // The geometry after the last held move, to compare with once the hover has ended the
        // gesture.
        const FrameGeometry held = *w->_geom_of(OverlayKind::FreeText);
        QSignalSpy moved(w.get(), &PreviewWidget::sig_move_live);
        QSignalSpy resized(w.get(), &PreviewWidget::sig_resize_live);
        QSignalSpy rotated(w.get(), &PreviewWidget::sig_rotate_live);
        // A hover with no button held, which the widget takes as the missing release.
        move(*w, {500, 200}, Qt::NoButton);
        QCOMPARE(w->_mode, GestureMode::None);
        QCOMPARE(end.count(), 1);
        // The hover that ends the gesture changes no geometry, so no live signal follows it.
        QCOMPARE(moved.count() + resized.count() + rotated.count(), 0);
        const FrameGeometry* g = w->_geom_of(OverlayKind::FreeText);
        QCOMPARE(QPointF(g->cx, g->cy), QPointF(held.cx, held.cy));
        QCOMPARE(QSizeF(g->w, g->h), QSizeF(held.w, held.h));
        QCOMPARE(g->angle, held.angle);
        // The release that arrives late, and later moves, change nothing.
        release(*w, {500, 200});
        move(*w, {510, 210}, Qt::NoButton);
        QCOMPARE(end.count(), 1);
        QCOMPARE(w->_geom_of(OverlayKind::FreeText)->cx, held.cx);
        // Ending the gesture this way keeps the selection.
        QCOMPARE(w->_selected, MaybeKind(OverlayKind::FreeText));
    }

    // Escape deselects and emits an empty id only if a layer was selected; during a drag it also
    // deselects.
    void escape_key_data() {
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("drag");
        QTest::addColumn<QStringList>("selected_signals");
        QTest::newRow("nothing selected") << false << false << QStringList();
        QTest::newRow("a layer selected") << true << false << QStringList{""};
        QTest::newRow("during a drag") << true << true << QStringList{""};
    }
    void escape_key() {
        QFETCH(bool, select);
        QFETCH(bool, drag);
        QFETCH(QStringList, selected_signals);
        auto w = make_canvas(CANVAS, two_layers());
        if (select) w->_selected = OverlayKind::FreeText;
        // A press on the selected free text's body starts a move.
        if (drag) press(*w, {300, 300});
        QSignalSpy sel(w.get(), &PreviewWidget::sig_selected);
        QSignalSpy moved(w.get(), &PreviewWidget::sig_move_live);
        QSignalSpy end(w.get(), &PreviewWidget::sig_edit_end);
        QVERIFY(escape(*w)); // consumed in every state
        QCOMPARE(kinds_of(sel), selected_signals);
        QVERIFY(!w->_selected);
        if (!drag) return;
        // The frame stops following the pointer; the release still ends the gesture.
        move(*w, {400, 400});
        QCOMPARE(moved.count(), 0);
        // 292 is still the frame's original centre, 300 - 8.
        QCOMPARE(w->_geom_of(OverlayKind::FreeText)->cx, 292.0);
        release(*w, {400, 400});
        QCOMPARE(end.count(), 1);
        QCOMPARE(w->_mode, GestureMode::None);
    }

    // Right presses on a layer and on empty space, a right double click on the free text and a
    // right release change neither mode, selection nor editor.
    void other_buttons_change_nothing() {
        auto w = make_canvas(CANVAS, two_layers());
        w->_selected = OverlayKind::FreeText;
        QSignalSpy sel(w.get(), &PreviewWidget::sig_selected);
        QSignalSpy begin(w.get(), &PreviewWidget::sig_drag_begin);
        press(*w, {600, 300}, Qt::RightButton);
        press(*w, {100, 500}, Qt::RightButton);
        QTest::mouseDClick(w.get(), Qt::RightButton, Qt::NoModifier, {300, 300});
        release(*w, {300, 300}, Qt::RightButton);
        QCOMPARE(w->_mode, GestureMode::None);
        QCOMPARE(w->_selected, MaybeKind(OverlayKind::FreeText));
        QCOMPARE(sel.count() + begin.count(), 0);
        QVERIFY(!w->_editor);
        // Nor does a right release end a left drag.
        QSignalSpy end(w.get(), &PreviewWidget::sig_edit_end);
        press(*w, {300, 300});
        release(*w, {300, 300}, Qt::RightButton);
        // The left press started a move, and the right release did not end it.
        QCOMPARE(w->_mode, GestureMode::Move);
        QCOMPARE(end.count(), 0);
    }

    // A positive delta is one step of 1.12 in, whatever its size; any other delta is one step out.
    // The zoom is clamped to 0.2 through 4.0: 1.12^12 is about 3.90 and stays, 1.12^13 is about
    // 4.36 and clamps to 4.0, and 15 steps out give about 0.18, clamped to 0.2 (14 steps give
    // about 0.205).
    void wheel_steps_data() {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<double>("zoom");
        QTest::newRow("120 is one step") << QList<int>{120} << 1.12;
        QTest::newRow("15 is one step") << QList<int>{15} << 1.12;
        QTest::newRow("1 is one step") << QList<int>{1} << 1.12;
        QTest::newRow("-120 is one step out") << QList<int>{-120} << 0.8928571428571428;
        QTest::newRow("0 counts as out") << QList<int>{0} << 0.8928571428571428;
        QTest::newRow("in and out again") << QList<int>{120, -1} << 1.0;
        QTest::newRow("13 steps in reach 4.0") << QList<int>(13, 120) << 4.0;
        QTest::newRow("20 steps in stay at 4.0") << QList<int>(20, 120) << 4.0;
        QTest::newRow("15 steps out reach 0.2") << QList<int>(15, -120) << 0.2;
        QTest::newRow("12 steps in stay below") << QList<int>(12, 120) << std::pow(1.12, 12);
    }
    void wheel_steps() {
        QFETCH(QList<int>, deltas);
        QFETCH(double, zoom);
        auto w = make_canvas(CANVAS);
        // With a render shown, every wheel event is accepted.
        for (int d : deltas)
            QVERIFY(wheel(*w, d));
        QCOMPARE(w->_zoom, zoom);
    }

    void wheel_zooms_at_the_pointer() {
        auto w = make_canvas(CANVAS);
        const QPointF at(200, 150); // image point (192, 142)
        QWheelEvent in(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.get(), &in);
        QCOMPARE(w->_zoom, 1.12);
        const Fit f = w->_fit();
        // The image point under the pointer is still (192, 142) after zooming; the offset moved to
        // keep it there.
        QCOMPARE((at.x() - f.ox) / f.s, 192.0);
        QCOMPARE((at.y() - f.oy) / f.s, 142.0);
        // Back at the fit the picture is centred again.
        QWheelEvent out(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.get(), &out);
        // Back at zoom 1.0 the offset returns to (8, 8) instead of keeping the shift from zooming
        // at the pointer.
        QCOMPARE(w->_fit().ox, 8.0);
        QCOMPARE(w->_fit().oy, 8.0);
    }

    void double_click_on_empty_space_toggles_one_to_one() {
        auto w = make_canvas(CANVAS, two_layers());
        // 416 - 16 = 400 = 800 x 0.5, and 316 - 16 = 300 = 600 x 0.5 once the hint band is added
        // to the height.
        w->resize(416, 316 + w->_hint_band()); // the 800 x 600 render now fits at s = 0.5
        QCOMPARE(w->_fit().s, 0.5);
        // (30, 30) is empty space, clear of every layer; a double click there toggles between the
        // fit and 1:1.
        testutil::double_click(*w, {30, 30});
        QCOMPARE(w->_fit().s, 1.0);
        // At a fit of 0.5, 1:1 means a zoom of 2.0.
        QCOMPARE(w->_zoom, 2.0);
        testutil::double_click(*w, {30, 30});
        QCOMPARE(w->_zoom, 1.0);
        QVERIFY(!w->_editor);
    }

    void panning_data() {
        QTest::addColumn<bool>("space");
        QTest::newRow("middle button") << false;
        QTest::newRow("space and left button") << true;
    }
    void panning() {
        QFETCH(bool, space);
        auto w = make_canvas(CANVAS, two_layers());
        QVERIFY(wheel(*w, 120));
        const Fit before = w->_fit();
        QSignalSpy begin(w.get(), &PreviewWidget::sig_drag_begin);
        QSignalSpy sel(w.get(), &PreviewWidget::sig_selected);
        const Qt::MouseButton button = space ? Qt::LeftButton : Qt::MiddleButton;
        // Holding Space makes the left button pan; the middle button pans without it.
        if (space) QTest::keyPress(w.get(), Qt::Key_Space);
        press(*w, {300, 300}, button); // on a layer: it is not grabbed
        move(*w, {350, 320});
        release(*w, {350, 320}, button);
        if (space) QTest::keyRelease(w.get(), Qt::Key_Space);
        const Fit after = w->_fit();
        // The offset moves by exactly the pointer's travel, (350, 320) - (300, 300) = (50, 20).
        QCOMPARE(after.ox - before.ox, 50.0);
        QCOMPARE(after.oy - before.oy, 20.0);
        // Panning over a layer neither selects it nor starts a gesture.
        QCOMPARE(begin.count() + sel.count(), 0);
        QCOMPARE(w->_mode, GestureMode::None);
    }

    void arrow_keys_nudge_the_selected_layer_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QPoint>("step");
        QTest::newRow("right") << int(Qt::Key_Right) << false << QPoint(1, 0);
        QTest::newRow("left") << int(Qt::Key_Left) << false << QPoint(-1, 0);
        QTest::newRow("up") << int(Qt::Key_Up) << false << QPoint(0, -1);
        QTest::newRow("shift down") << int(Qt::Key_Down) << true << QPoint(0, 10);
        QTest::newRow("shift left") << int(Qt::Key_Left) << true << QPoint(-10, 0);
    }
    void arrow_keys_nudge_the_selected_layer() {
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QPoint, step);
        auto w = make_canvas(CANVAS, two_layers());
        QSignalSpy nudge(w.get(), &PreviewWidget::sig_nudge);
        const auto send = [&] {
            QKeyEvent ev(QEvent::KeyPress, key, shift ? Qt::ShiftModifier : Qt::NoModifier);
            QApplication::sendEvent(w.get(), &ev);
            return ev.isAccepted();
        };
        QVERIFY(!send()); // nothing selected: the key goes on to the window
        QCOMPARE(nudge.count(), 0);
        w->_selected = OverlayKind::Sticker;
        QVERIFY(send());
        QCOMPARE(nudge.count(), 1);
        QCOMPARE(nudge.at(0).at(0).toString(), QString("sticker"));
        // sig_nudge carries the kind id and the step: 1 per key, or 10 with Shift, along the
        // arrow's axis, with y growing downward.
        QCOMPARE(QPoint(nudge.at(0).at(1).toInt(), nudge.at(0).at(2).toInt()), step);
    }

    // A bare PreviewWidget with no pixmap: the wheel is refused and the zoom stays 1, presses and
    // double clicks select nothing and open no editor, yet Escape is still consumed.
    void nothing_without_a_render() {
        PreviewWidget w;
        w.resize(CANVAS);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy sel(&w, &PreviewWidget::sig_selected);
        QVERIFY(!wheel(w, 120));
        QCOMPARE(w._zoom, 1.0);
        press(w, {300, 300});
        testutil::double_click(w, {300, 300});
        QVERIFY(escape(w));
        QCOMPARE(sel.count(), 0);
        QVERIFY(!w._editor);
    }

    // A new render during a move ends the move silently. Later moves and the release emit nothing,
    // the frame keeps the centre the new geometry gives (292), no edit_end is emitted and the
    // selection stays.
    void set_pixmap_mid_gesture_ends_it() {
        auto w = make_canvas(CANVAS, two_layers());
        QSignalSpy moved(w.get(), &PreviewWidget::sig_move_live);
        QSignalSpy end(w.get(), &PreviewWidget::sig_edit_end);
        press(*w, {300, 300});
        move(*w, {320, 300});
        QCOMPARE(moved.count(), 1);
        w->set_pixmap(blank({800, 600}), two_layers());
        move(*w, {340, 300});
        release(*w, {340, 300});
        QCOMPARE(moved.count(), 1);
        QCOMPARE(w->_geom_of(OverlayKind::FreeText)->cx, 292.0);
        QCOMPARE(end.count(), 0);
        QCOMPARE(w->_selected, MaybeKind(OverlayKind::FreeText));
    }

    // The live edit starts before any press; selecting the sticker drops it along with its block.
    void selecting_another_layer_drops_the_old_live_edit() {
        auto w = make_canvas(CANVAS, two_layers());
        w->begin_edit("free_text", blank({800, 600}), blank({100, 60}),
                      layer_at({300, 300}, 100, 60));
        press(*w, {600, 300});
        QCOMPARE(w->_selected, MaybeKind(OverlayKind::Sticker));
        QVERIFY(!w->_editing);
        QVERIFY(w->_edit_block.isNull());
    }

    // (258, 338) is 8 from the corner (250, 330) on both axes, within a handle's reach. Handles
    // show only on the selected layer, while any layer's body shows the move cursor.
    void cursor_feedback_data() {
        QTest::addColumn<bool>("select");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<Qt::CursorShape>("shape");
        QTest::newRow("rotation handle") << true << QPoint(300, 274) << Qt::CrossCursor;
        QTest::newRow("near a corner") << true << QPoint(258, 338) << Qt::SizeFDiagCursor;
        QTest::newRow("body") << true << QPoint(320, 310) << Qt::SizeAllCursor;
        QTest::newRow("another layer") << true << QPoint(600, 300) << Qt::SizeAllCursor;
        QTest::newRow("empty space") << true << QPoint(100, 500) << Qt::ArrowCursor;
        // Handles belong to the selected layer only.
        QTest::newRow("handle spot, nothing selected")
            << false << QPoint(258, 338) << Qt::ArrowCursor;
        QTest::newRow("body, nothing selected") << false << QPoint(320, 310) << Qt::SizeAllCursor;
    }
    void cursor_feedback() {
        QFETCH(bool, select);
        QFETCH(QPoint, pos);
        QFETCH(Qt::CursorShape, shape);
        auto w = make_canvas(CANVAS, two_layers());
        if (select) w->_selected = OverlayKind::FreeText;
        // A hover, which updates the cursor for the spot under it.
        move(*w, pos, Qt::NoButton);
        QCOMPARE(w->cursor().shape(), shape);
        // During a gesture the cursor stays as it was at the press.
        press(*w, {600, 300});
        // (100, 500) is empty space, where a hover would show the arrow; during the move the
        // cursor keeps the shape it had before the press.
        move(*w, {100, 500});
        QCOMPARE(w->cursor().shape(), shape);
    }
};

TESSARIN_TEST_MAIN(TestPreviewGestures)
#include "tst_preview_gestures.moc"
