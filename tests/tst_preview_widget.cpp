// SPDX-License-Identifier: MIT
// The canvas's display: fit, frame geometry, hit tests, painting and the main window's calls.
#include "app/i18n.h"
#include "testutil.h"
#include "testutil_canvas.h"
#include "ui/preview_widget.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

using namespace canvas;
using testutil::layer_at;
using testutil::make_canvas;

using MaybeKind = std::optional<OverlayKind>;
// QFETCH and QTest::addColumn need these types registered with the meta-type system; without it
// the data-driven tests below do not compile.
Q_DECLARE_METATYPE(MaybeKind)
Q_DECLARE_METATYPE(FrameGeometry)

namespace {

// The canvas background. The tests expect it at an empty widget's corner and in the margin just
// outside a drawn photo.
const QColor BG(23, 25, 28);

// A single-colour pixmap, so one sampled pixel tells which pixmap was painted there.
QPixmap filled(QSize size, QColor color) {
    QPixmap pm(size);
    pm.fill(color);
    return pm;
}

// Grabs and converts the whole widget on each call, so every sample reflects a fresh paint of the
// current state.
QColor pixel(PreviewWidget& w, QPoint at) {
    return w.grab().toImage().pixelColor(at);
}

// Exact to 1e-9 on both axes, tight enough that any error in the corner maths fails rather than
// rounds away.
bool same_point(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

// Sends one wheel event at the widget's centre, carrying only a vertical angle delta. 120 is one
// notch, and the sign picks zoom in or out.
void wheel(QWidget& w, int dy) {
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QWheelEvent ev(at, w.mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &ev);
}

} // namespace

// Checks the canvas directly through its underscore members, without a main window.
class TestPreviewWidget : public QObject {
    Q_OBJECT

private slots:
    // The hint strings compared below are English, so each test starts from that language.
    void init() { i18n::use_language(i18n::LANG_EN); }

    // Margins are 8 pixels a side, so the view is W-16 by H-16. Row one: min(800/1000, 600/600) =
    // 0.8 gives an 800 x 480 image, ox = (816-800)/2 = 8 and oy = (616-480)/2 = 68. Row two:
    // min(800/300, 600/1200) = 0.5 gives 150 x 600, ox = 333 and oy = 8. At zoom 2, 1600 x 960
    // centred gives -392 and -172.
    void fit_data() {
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QSize>("pixmap");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("ox");
        QTest::addColumn<double>("oy");
        QTest::newRow("wide render, width limits")
            << QSize(816, 616) << QSize(1000, 600) << 1.0 << 0.8 << 8.0 << 68.0;
        QTest::newRow("tall render, height limits")
            << QSize(816, 616) << QSize(300, 1200) << 1.0 << 0.5 << 333.0 << 8.0;
        // Zoom scales about the centre; the image overflows the widget on every side.
        QTest::newRow("zoom 2") << QSize(816, 616) << QSize(1000, 600) << 2.0 << 1.6 << -392.0
                                << -172.0;
        // W - 16 is negative: the view counts as 1 pixel wide and the scale stays positive.
        QTest::newRow("widget 10 wide")
            << QSize(10, 300) << QSize(100, 100) << 1.0 << 0.01 << 4.5 << 149.5;
        // Without a pixmap the fit is the identity, scale 1 and no offset.
        QTest::newRow("no pixmap") << QSize(816, 616) << QSize() << 1.0 << 1.0 << 0.0 << 0.0;
    }
    void fit() {
        QFETCH(QSize, widget);
        QFETCH(QSize, pixmap);
        QFETCH(double, zoom);
        PreviewWidget w;
        // The fit is taken above the hint's band.
        w.resize(widget + QSize(0, w._hint_band()));
        if (pixmap.isValid()) w.set_pixmap(filled(pixmap, Qt::red));
        // Set directly rather than through the wheel, so each row's zoom is exact.
        w._zoom = zoom;
        const Fit f = w._fit();
        QFETCH(double, s);
        QFETCH(double, ox);
        QFETCH(double, oy);
        QCOMPARE(f.s, s);
        QCOMPARE(f.ox + 1.0, ox + 1.0); // the fuzzy compare fails at exactly 0
        QCOMPARE(f.oy + 1.0, oy + 1.0);
    }

    // Probes each of the four edges of the 800 x 480 rectangle from both sides, so an offset or
    // size wrong by one pixel fails.
    void render_drawn_at_fit() {
        auto w = make_canvas(QSize(816, 616));
        w->set_pixmap(filled(QSize(1000, 600), Qt::red));
        // Drawn at (8, 68), 800 x 480.
        const QImage img = w->grab().toImage();
        QCOMPARE(img.pixelColor(8, 68), QColor(Qt::red));
        QCOMPARE(img.pixelColor(807, 547), QColor(Qt::red));
        QCOMPARE(img.pixelColor(7, 68), BG);
        QCOMPARE(img.pixelColor(8, 67), BG);
        QCOMPARE(img.pixelColor(808, 547), BG);
        QCOMPARE(img.pixelColor(807, 548), BG);
    }

    // The hint line has a band of its own under the photo: at the fit no pixel of the photo
    // reaches the hint's text, and a zoomed-in photo is kept out of the band.
    void hint_band_keeps_the_photo_clear_data() {
        // Covers a square render limited by height, a wide one limited by width, and a zoom of 3
        // that overflows the widget.
        QTest::addColumn<QSize>("render");
        QTest::addColumn<double>("zoom");
        QTest::newRow("height limits") << QSize(800, 800) << 1.0;
        QTest::newRow("width limits") << QSize(1600, 400) << 1.0;
        QTest::newRow("zoomed in") << QSize(800, 800) << 3.0;
    }
    void hint_band_keeps_the_photo_clear() {
        QFETCH(QSize, render);
        QFETCH(double, zoom);
        PreviewWidget w;
        w.resize(600, 400);
        w.set_pixmap(filled(render, Qt::red));
        w._zoom = zoom;
        // The text's top is taken as 12 pixels up from the bottom plus the font's ascent. The loop
        // scans from two rows above it to the bottom edge.
        const int text_top = 400 - 12 - w.fontMetrics().ascent();
        const QImage img = w.grab().toImage();
        for (int y = text_top - 2; y < 400; ++y)
            for (int x = 0; x < 600; ++x)
                QVERIFY2(img.pixelColor(x, y) != QColor(Qt::red),
                         qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        // The photo still takes the rest: it reaches the band at the fit when height limits.
        if (zoom == 1.0 && render.height() == render.width())
            QCOMPARE(img.pixelColor(300, 400 - 8 - w._hint_band() - 1), QColor(Qt::red));
    }

    // With no image, the corner shows the background, and somewhere a pixel has the colour (90,
    // 95, 102). The scan stops at the first one found.
    void placeholder_without_image() {
        PreviewWidget w;
        w.resize(600, 400);
        const QImage img = w.grab().toImage();
        QCOMPARE(img.pixelColor(0, 0), BG);
        bool text_seen = false;
        for (int y = 0; y < img.height() && !text_seen; ++y)
            for (int x = 0; x < img.width() && !text_seen; ++x)
                text_seen = img.pixelColor(x, y) == QColor(90, 95, 102);
        QVERIFY(text_seen);
    }

    // In every row the handle lies 26 widget pixels from the centre, toward the frame's turned
    // top. At angle 90 that is (200+26, 150). In the scaled row it is 70-26 = 44. In the tall row
    // it is 300-26 = 274, inside the frame.
    void frame_corners_data() {
        QTest::addColumn<FrameGeometry>("g");
        QTest::addColumn<double>("s");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QList<QPointF>>("corners");
        QTest::addColumn<QPointF>("handle");
        // Turned a quarter clockwise: the top-left corner moves to the top right.
        QTest::newRow("angle 90") << FrameGeometry(200, 150, 100, 40, 90) << 1.0 << QPointF(0, 0)
                                  << QList<QPointF>{{220, 100}, {220, 200}, {180, 200}, {180, 100}}
                                  << QPointF(226, 150);
        // Sizes scale with the fit; the handle distance is in widget pixels and does not.
        QTest::newRow("scaled and offset")
            << FrameGeometry(100, 100, 40, 20, 0) << 0.5 << QPointF(10, 20)
            << QList<QPointF>{{50, 65}, {70, 65}, {70, 75}, {50, 75}} << QPointF(60, 44);
        // 100 pixels high: the handle lies inside the frame, 24 pixels below its top edge.
        QTest::newRow("tall frame")
            << FrameGeometry(300, 300, 80, 100, 0) << 1.0 << QPointF(0, 0)
            << QList<QPointF>{{260, 250}, {340, 250}, {340, 350}, {260, 350}} << QPointF(300, 274);
    }
    void frame_corners() {
        QFETCH(FrameGeometry, g);
        QFETCH(double, s);
        QFETCH(QPointF, offset);
        QFETCH(QList<QPointF>, corners);
        QFETCH(QPointF, handle);
        // The first corner is the frame's own top-left, and the order continues clockwise, as the
        // expected lists show.
        const FrameCorners fc = PreviewWidget::_frame_corners(g, s, offset.x(), offset.y());
        for (int i = 0; i < 4; ++i)
            QVERIFY2(same_point(fc.corners[i], corners[i]), qPrintable(QString::number(i)));
        QVERIFY(same_point(PreviewWidget::_rot_handle(fc.center, g), handle));
        // What a gesture repaints covers every dot drawn around the frame.
        const QRect bounds = PreviewWidget::_frame_bounds(g, {s, offset.x(), offset.y()});
        // Each dot is HANDLE_R in radius, so its rounded-out square must fit inside the repaint
        // bounds too.
        const QPointF r(canvas::HANDLE_R, canvas::HANDLE_R);
        for (const QPointF& p : corners + QList<QPointF>{handle})
            QVERIFY2(bounds.contains(QRectF(p - r, p + r).toAlignedRect()),
                     qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
    }

    // Edges count as inside: 330 and 280 hit, while 331 and 279 miss.
    void hit_geom_data() {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<bool>("inside");
        // Frame 60 x 40 centred at widget (300, 300): x 270..330, y 280..320.
        QTest::newRow("right edge") << 0.0 << QPointF(330, 300) << true;
        QTest::newRow("one past the right edge") << 0.0 << QPointF(331, 300) << false;
        QTest::newRow("top edge") << 0.0 << QPointF(300, 280) << true;
        QTest::newRow("one above the top edge") << 0.0 << QPointF(300, 279) << false;
        QTest::newRow("corner") << 0.0 << QPointF(270, 320) << true;
        // A quarter turn makes the frame 40 wide and 60 high: x 280..320, y 270..330. So 325
        // misses across and hits down.
        QTest::newRow("turned 90, along the old width") << 90.0 << QPointF(325, 300) << false;
        QTest::newRow("turned 90, along the new height") << 90.0 << QPointF(300, 325) << true;
    }
    void hit_geom() {
        QFETCH(double, angle);
        QFETCH(QPointF, pos);
        // The geometry is also placed on the canvas, so the test runs on a layer the widget holds.
        const LayerGeometry g = layer_at({300, 300}, 60, 40, angle);
        auto w = make_canvas(QSize(816, 616), {{OverlayKind::Sticker, g}});
        QFETCH(bool, inside);
        QCOMPARE(w->_hit_geom(g, pos), inside);
    }

    // In both overlaps the entry later in the map wins the hit, whatever is selected.
    void topmost_data() {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<MaybeKind>("select_first");
        QTest::addColumn<MaybeKind>("expected");
        // Text watermark (200, 200) and image watermark (280, 200) overlap in x 230..250;
        // sticker (600, 300) and free text (650, 300) in x 600..650. All 100 x 100.
        QTest::newRow("free text over sticker")
            << QPointF(625, 300) << MaybeKind() << MaybeKind(OverlayKind::FreeText);
        QTest::newRow("sticker alone")
            << QPointF(560, 300) << MaybeKind() << MaybeKind(OverlayKind::Sticker);
        QTest::newRow("image watermark over text watermark")
            << QPointF(240, 200) << MaybeKind() << MaybeKind(OverlayKind::ImageWatermark);
        QTest::newRow("text watermark alone")
            << QPointF(180, 200) << MaybeKind() << MaybeKind(OverlayKind::TextWatermark);
        QTest::newRow("selection gets no preference")
            << QPointF(240, 200) << MaybeKind(OverlayKind::TextWatermark)
            << MaybeKind(OverlayKind::ImageWatermark);
        // A point under no frame gives an empty optional rather than a default kind.
        QTest::newRow("empty space") << QPointF(50, 500) << MaybeKind() << MaybeKind();
    }
    void topmost() {
        QFETCH(QPointF, pos);
        QFETCH(MaybeKind, select_first);
        // The insertion order matters here: it decides which of two overlapping layers is topmost.
        const GeometryMap geom = {
            {OverlayKind::TextWatermark, layer_at({200, 200}, 100, 100)},
            {OverlayKind::ImageWatermark, layer_at({280, 200}, 100, 100)},
            {OverlayKind::Sticker, layer_at({600, 300}, 100, 100)},
            {OverlayKind::FreeText, layer_at({650, 300}, 100, 100)},
        };
        auto w = make_canvas(QSize(816, 616), geom);
        // Set directly, without sig_selected, to show that a prior selection does not change the
        // result.
        w->_selected = select_first;
        QFETCH(MaybeKind, expected);
        QCOMPARE(w->_topmost_at(pos), expected);
    }

    // One notch in multiplies the zoom by 1.12, and one notch out divides by it.
    void hint_line_data() {
        QTest::addColumn<int>("wheel_delta");
        QTest::addColumn<bool>("with_layer");
        QTest::addColumn<QString>("hint");
        QTest::newRow("zoom 100") << 0 << false << "Zoom 100% (mouse wheel)";
        QTest::newRow("one step in") << 120 << false << "Zoom 112% (mouse wheel)";
        // 0.8928571428571428 x 100 truncates to 89.
        QTest::newRow("one step out") << -120 << false << "Zoom 89% (mouse wheel)";
        // Once a layer is placed, the gesture hint replaces the zoom hint even when zoomed.
        QTest::newRow("a placed layer")
            << 120 << true
            << "Drag to move · Corners to scale · Top dot to rotate · Double-click text to edit";
    }
    void hint_line() {
        QFETCH(int, wheel_delta);
        QFETCH(bool, with_layer);
        GeometryMap geom;
        if (with_layer) geom[OverlayKind::Sticker] = layer_at({300, 300}, 50, 50);
        auto w = make_canvas(QSize(816, 616), geom);
        if (wheel_delta) wheel(*w, wheel_delta);
        QFETCH(QString, hint);
        QCOMPARE(w->_hint_text(), hint);
    }

    // Probes are 42 pixels from the centre (408, 308). Turned 90, the 100 x 50 block spans 25
    // across and 50 down from there: so down is red and across shows the blue edit base.
    void live_edit_draws_the_block_at_the_gesture_geometry() {
        const auto kind = OverlayKind::Sticker;
        auto w = make_canvas(QSize(816, 616), {{kind, layer_at({408, 308}, 100, 50)}});
        w->begin_edit(kind_id(kind), filled(QSize(800, 600), Qt::blue),
                      filled(QSize(100, 50), Qt::red), layer_at({408, 308}, 100, 50, 90));
        // The id comes from kind_id, and both the queried string and the other kind's id are
        // checked.
        QVERIFY(w->is_editing("sticker"));
        QVERIFY(!w->is_editing("free_text"));
        QCOMPARE(*w->_selected, kind);
        // Turned a quarter: 50 wide and 100 high on screen.
        QCOMPARE(pixel(*w, {408, 350}), QColor(Qt::red));
        QCOMPARE(pixel(*w, {450, 308}), QColor(Qt::blue));

        // Stretched to the geometry's size, as a corner drag does.
        w->_geom_of(kind)->w = 200;
        w->_geom_of(kind)->angle = 0;
        QCOMPARE(pixel(*w, {490, 308}), QColor(Qt::red));
    }

    // Both outcomes of a new render landing mid-edit: the selected kind is or is not in the new
    // map.
    void set_pixmap_ends_live_edit_data() {
        QTest::addColumn<bool>("still_placed");
        QTest::newRow("selected layer still placed") << true;
        QTest::newRow("selected layer gone") << false;
    }
    void set_pixmap_ends_live_edit() {
        QFETCH(bool, still_placed);
        const auto kind = OverlayKind::FreeText;
        auto w = make_canvas(QSize(816, 616), {{kind, layer_at({300, 300}, 100, 50)}});
        // A block is drawn at (300, 300) before the new render comes in.
        w->begin_edit("free_text", filled(QSize(800, 600), Qt::blue),
                      filled(QSize(100, 50), Qt::red), layer_at({300, 300}, 100, 50));
        QSignalSpy selected(w.get(), &PreviewWidget::sig_selected);
        GeometryMap geom = {{OverlayKind::Sticker, layer_at({600, 400}, 40, 40)}};
        // The moved geometry keeps the selection alive only while its kind is still in the map.
        if (still_placed) geom[kind] = layer_at({500, 300}, 100, 50);
        w->set_pixmap(filled(QSize(800, 600), Qt::green), geom);

        // set_pixmap ends the edit and replaces the whole geometry map. It drops a selection whose
        // kind has vanished, without emitting sig_selected.
        QVERIFY(!w->is_editing("free_text"));
        QCOMPARE(w->_selected.has_value(), still_placed);
        QCOMPARE(selected.count(), 0);
        // The full render shows; neither the edit base nor the block.
        QCOMPARE(pixel(*w, {300, 300}), QColor(Qt::green));
        QCOMPARE(pixel(*w, {100, 100}), QColor(Qt::green));
        QCOMPARE(w->_geom.size(), geom.size());
    }

    // The sticker frame spans x 450..550 and y 270..330. Its top-left corner is at (450, 270), and
    // the rotation handle is 26 above the centre, at (500, 274).
    void selected_frame_has_handles() {
        const GeometryMap geom = {{OverlayKind::TextWatermark, layer_at({200, 200}, 100, 60)},
                                  {OverlayKind::Sticker, layer_at({500, 300}, 100, 60)}};
        auto w = make_canvas(QSize(816, 616), geom);
        w->_selected = OverlayKind::Sticker;
        const QImage img = w->grab().toImage();
        QCOMPARE(img.pixelColor(450, 270), ACCENT);                 // corner handle
        QCOMPARE(img.pixelColor(500, 274), ACCENT);                 // rotation handle
        // (150, 170) is the unselected text watermark's top-left corner. It must be neither the
        // accent nor (128, 128, 128).
        QVERIFY(img.pixelColor(150, 170) != ACCENT);                // the other frame's corner
        QVERIFY(img.pixelColor(150, 170) != QColor(128, 128, 128)); // but its frame is there
    }

    // A block past the photo's edge: its frame in the warning colour and a line at the top left.
    // Blocks inside, flush with the edge or turned within it warn of nothing.
    void layer_off_the_photo_warns() {
        // The photo is 800 x 600 at widget (8, 8).
        const GeometryMap inside = {
            {OverlayKind::Sticker, layer_at({58, 38}, 100, 60)},
            {OverlayKind::ImageWatermark, layer_at({400, 300}, 100, 100, 45)}};
        GeometryMap off = inside;
        // It spans x 740..840, past the photo's right edge at 808.
        off[OverlayKind::FreeText] = layer_at({790, 300}, 100, 60);
        auto w = make_canvas(QSize(816, 616), inside);
        QVERIFY(w->_off_photo_kinds().empty());
        const QImage calm = w->grab().toImage();
        // The same pixmap with the new map, so any change in the grab comes from the warning
        // alone.
        w->set_pixmap(w->_pixmap, off);
        w->_selected = OverlayKind::FreeText;
        QCOMPARE(w->_off_photo_kinds(), std::vector{OverlayKind::FreeText});
        const QImage warned = w->grab().toImage();
        // x 740 is the out-of-bounds frame's left edge, and y 310 is within its height of
        // 270..330.
        QCOMPARE(warned.pixelColor(740, 310), FRAME_WARN); // the frame's left edge
        // Compared against the calm grab over the top-left strip, where the warning line appears.
        QVERIFY(warned.copy(10, 10, 300, 40) != calm.copy(10, 10, 300, 40)); // the line
    }

    void clear_resets_zoom_and_set_pixmap_keeps_it() {
        auto w =
            make_canvas(QSize(816, 616), {{OverlayKind::Sticker, layer_at({300, 300}, 50, 50)}});
        // The wheel comes before set_pixmap, so the check below shows a new render keeps zoom
        // 1.12.
        wheel(*w, 120);
        w->set_pixmap(filled(QSize(800, 600), Qt::red));
        QCOMPARE(w->_zoom, 1.12);
        w->_selected = OverlayKind::Sticker;
        QSignalSpy selected(w.get(), &PreviewWidget::sig_selected);
        // clear resets the zoom and empties the pixmap, the layers and the selection. It emits no
        // sig_selected, and the next paint shows only the background.
        w->clear();
        QCOMPARE(w->_zoom, 1.0);
        QVERIFY(w->_pixmap.isNull());
        QVERIFY(w->_geom.empty());
        QVERIFY(!w->_selected);
        QCOMPARE(selected.count(), 0);
        QCOMPARE(pixel(*w, {0, 0}), BG);
    }

    void begin_edit_enters_missing_kind_last() {
        auto w =
            make_canvas(QSize(816, 616), {{OverlayKind::FreeText, layer_at({300, 300}, 50, 50)}});
        // The kind was not placed, so it is appended after the existing free text.
        w->begin_edit("text_watermark", QPixmap(), QPixmap(), layer_at({100, 100}, 20, 20));
        QCOMPARE(w->_geom.size(), std::size_t(2));
        QCOMPARE(w->_geom.back().first, OverlayKind::TextWatermark);
        // Without an edit base the full render stays on show.
        QVERIFY(&w->_base_pm() == &w->_pixmap);
        // This call adds no entry and leaves the text watermark as the kind being edited.
        w->begin_edit("tiled", QPixmap(), QPixmap(), {});
        QCOMPARE(w->_geom.size(), std::size_t(2));
        QVERIFY(w->is_editing("text_watermark"));
    }
};

TESSARIN_TEST_MAIN(TestPreviewWidget)
#include "tst_preview_widget.moc"
