// SPDX-License-Identifier: MIT
// Canvas gestures end to end: a real window with one image, driven by mouse events on the canvas,
// and what the text watermark's panel and the preview show afterwards.
#include "app/i18n.h"
#include "testutil.h"
#include "testutil_canvas.h"
#include "testutil_fixtures.h"
#include "ui/base_panel.h"
#include "ui/dialogs.h"
#include "ui/image_list/image_list.h"
#include "ui/layers/layer_editor.h"
#include "ui/preview_control/preview_controller.h"
#include "ui/main_window.h"
#include "ui/preview_widget.h"
#include "ui/text_panels.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

namespace {

// Rounds each coordinate to the nearest whole pixel, as QPointF::toPoint does, so mouse events
// land on the nearest pixel to a frame point.
QPoint rounded(QPointF p) {
    return p.toPoint();
}

} // namespace

class TestCanvasWindow : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;
    // Path of the 1200 x 800 photo written once in initTestCase; every window opened by the tests
    // adds this one file.
    QString _photo;

    // A shown window with the photo added and its first preview on the canvas.
    std::unique_ptr<MainWindow> open_window() {
        auto w = std::make_unique<MainWindow>();
        w->show();
        // A null pointer here makes the caller's QVERIFY(w) fail instead of letting the test go on
        // against a window that never showed.
        if (!QTest::qWaitForWindowExposed(w.get())) return nullptr;
        w->images->add({_photo});
        // Waits until a preview has reported a text watermark frame and no render is pending, so
        // geometry read next matches the canvas; on timeout it returns null.
        if (!QTest::qWaitFor([&] {
                return w->previews->last_geometry().count(OverlayKind::TextWatermark) &&
                       !w->previews->is_pending();
            }))
            return nullptr;
        return w;
    }
    // The text watermark's frame on the canvas, in widget pixels.
    static canvas::FrameCorners text_frame(const MainWindow& w) {
        // Fit holds the scale s and offsets ox, oy that map preview pixmap pixels to widget
        // pixels; the frame's corners are mapped through them.
        const canvas::Fit f = w.preview->_fit();
        const canvas::FrameGeometry* g = w.preview->_geom_of(OverlayKind::TextWatermark);
        // Relies on open_window having waited for the text watermark's geometry before this is
        // called.
        return PreviewWidget::_frame_corners(*g, f.s, f.ox, f.oy);
    }

private slots:
    void initTestCase() {
        testutil::isolate_appdata();
        _photo = _tmp.filePath("photo.jpg");
        QVERIFY(testutil::write_fixture(_photo, 1200, 800, QColor(90, 110, 70)));
    }
    void init() {
        // Each test starts in English with dialogs reset, so state left by one test does not carry
        // into the next.
        i18n::use_language(i18n::LANG_EN);
        dialogs::reset();
    }

    void drag_writes_position_silently_and_renders_on_release() {
        const auto w = open_window();
        QVERIFY(w);
        QSignalSpy changes(w->layers->panel_text, &BasePanel::changed);
        // A timeout count of zero at the end shows that the release render ran directly, not
        // through the debounced path.
        QSignalSpy renders(w->previews->debounce_timer(), &QTimer::timeout);
        const qint64 before = w->preview->_pixmap.cacheKey();
        const QPoint from = rounded(text_frame(*w).center);
        // The drag passes through a midpoint at half this offset, so the widget sees two moves
        // before the release.
        const QPoint to = from + QPoint(-60, -40);

        QTest::mousePress(w->preview, Qt::LeftButton, Qt::NoModifier, from);
        testutil::mouse_move(*w->preview, from + QPoint(-30, -20));
        testutil::mouse_move(*w->preview, to);
        QVERIFY(w->preview->is_editing("text_watermark"));
        QCOMPARE(w->layers->panel_text->pos_mode(), QString("custom"));
        // cacheKey changes whenever the pixmap is replaced, so an equal key shows no render ran
        // during the move.
        QCOMPARE(w->preview->_pixmap.cacheKey(), before); // nothing rendered while moving
        QVERIFY(!w->previews->is_pending());

        QTest::mouseRelease(w->preview, Qt::LeftButton, Qt::NoModifier, to);
        const qint64 released = w->preview->_pixmap.cacheKey();
        QVERIFY(released != before);
        QVERIFY(!w->preview->is_editing("text_watermark"));
        QTest::qWait(400); // longer than the debounce: no second render follows
        QCOMPARE(w->preview->_pixmap.cacheKey(), released);
        QCOMPARE(renders.count(), 0);
        QCOMPARE(changes.count(), 0);

        // The panel holds where the frame now stands, as a fraction of the preview.
        const canvas::FrameGeometry* g = w->preview->_geom_of(OverlayKind::TextWatermark);
        // The stored position is a fraction of the pixmap: for example, fx 0.25 on a
        // 600-pixel-wide pixmap puts the centre at 150, which must sit within one pixel of g->cx.
        const QSize pm = w->preview->_pixmap.size();
        const auto [fx, fy] = w->layers->panel_text->custom_pos();
        QVERIFY(qAbs(fx * pm.width() - g->cx) <= 1.0);
        QVERIFY(qAbs(fy * pm.height() - g->cy) <= 1.0);
        const canvas::Fit f = w->preview->_fit();
        // Mapped back through the fit, the frame centre should lie within two pixels of the
        // release point, allowing for rounding at both steps.
        QVERIFY(qAbs(f.ox + g->cx * f.s - to.x()) <= 2.0);
        QVERIFY(qAbs(f.oy + g->cy * f.s - to.y()) <= 2.0);
    }

    void corner_resize_sets_font_size() {
        const auto w = open_window();
        QVERIFY(w);
        // Starts from size 80 and waits for that render, so the frame measured next matches the
        // size.
        w->layers->panel_text->spin_size->setValue(80);
        QTRY_VERIFY(!w->previews->is_pending());
        const QPoint centre = rounded(text_frame(*w).center);
        // A click selects the frame before the corner press; _selected confirms which overlay it
        // chose.
        QTest::mouseClick(w->preview, Qt::LeftButton, Qt::NoModifier, centre); // selects it
        QCOMPARE(w->preview->_selected, std::optional(OverlayKind::TextWatermark));
        const canvas::FrameCorners fc = text_frame(*w);
        const QPointF corner = fc.corners[2];
        // The corner is dragged out to three times its distance from the centre; afterwards the
        // panel and collect() must both report size 200.
        const QPoint to = rounded(fc.center + 3.0 * (corner - fc.center));

        QTest::mousePress(w->preview, Qt::LeftButton, Qt::NoModifier, rounded(corner));
        testutil::mouse_move(*w->preview, to);
        QTest::mouseRelease(w->preview, Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(w->layers->panel_text->spin_size->value(), 200);
        QCOMPARE(w->layers->collect().at(OverlayKind::TextWatermark).font_size,
                 std::optional<int>(200));
    }

    // The preview draws the selected photo's values; the in-place editor shows the tokens.
    void tokens_fill_the_preview_and_stay_raw_in_the_editor() {
        const auto w = open_window();
        QVERIFY(w);
        // Sets the content, waits for its render and returns the reported frame width, or -1 if
        // the render never settles.
        const auto rendered_width = [&](const QString& content) {
            w->layers->panel_text->edt_content->setPlainText(content);
            return QTest::qWaitFor([&] { return !w->previews->is_pending(); })
                       ? w->previews->last_geometry().at(OverlayKind::TextWatermark).w
                       : -1;
        };
        const int typed = rendered_width(QStringLiteral("photo.jpg #1"));
        QVERIFY(typed > 0);
        const QString raw = QStringLiteral("{name}.{ext} #{seq}");
        // The typed text is what the tokens expand to for the only photo, so equal widths show the
        // preview drew expanded values.
        QCOMPARE(rendered_width(raw), typed);

        testutil::double_click(*w->preview, rounded(text_frame(*w).center));
        QVERIFY(w->preview->_editor);
        QCOMPARE(w->preview->_editor->toPlainText(), raw);
    }

    void in_place_edit_bypasses_the_cut() {
        const auto w = open_window();
        QVERIFY(w);
        const qint64 before = w->preview->_pixmap.cacheKey();
        const int width = w->previews->last_geometry().at(OverlayKind::TextWatermark).w;
        const QString longer = QString("Tessarin ").repeated(7); // 63 characters

        testutil::double_click(*w->preview, rounded(text_frame(*w).center));
        QVERIFY(w->preview->_editor);
        // The editor starts from the panel's current text.
        QCOMPARE(w->preview->_editor->toPlainText(), w->layers->panel_text->edt_content->toPlainText());
        w->preview->_editor->selectAll();
        QTest::keyClicks(w->preview->_editor, longer);
        // Ctrl+Return commits the edit and closes the editor, as the checks below show.
        QTest::keyClick(w->preview->_editor, Qt::Key_Return, Qt::ControlModifier);

        QVERIFY(!w->preview->_editor);
        QCOMPARE(w->layers->panel_text->edt_content->toPlainText(), longer);
        QCOMPARE(w->layers->collect().at(OverlayKind::TextWatermark).content,
                 std::optional<QString>(longer));
        QVERIFY(w->preview->_pixmap.cacheKey() != before);
        // The frame grows past its earlier width, so the longer text is drawn at more than the
        // first render's width.
        QVERIFY(w->previews->last_geometry().at(OverlayKind::TextWatermark).w > width);
    }
};

QTEST_MAIN(TestCanvasWindow)
#include "tst_canvas_window.moc"
