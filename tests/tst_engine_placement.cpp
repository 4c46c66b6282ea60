// SPDX-License-Identifier: MIT
// Placement of blocks by the pipeline: grid cells, margins under scale, custom centres with
// truncation toward zero, rotation about the centre, and the geometry report.
#include "engine/processor.h"
#include "testutil.h"
#include "testutil_engine.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>
#include <cmath>

using namespace testutil;

namespace {

const QColor BASE(10, 20, 30);
const QColor INK(250, 40, 40);

// Wraps process_image with conversions to and from QImage; `skip` leaves one kind out, and a
// non-null `geometry` receives each placed block's centre, size and angle.
QImage render(const QImage& base, const OverlayParams& params, double scale = 1.0,
              std::optional<OverlayKind> skip = std::nullopt, GeometryMap* geometry = nullptr) {
    return to_qimage(processor::process_image(from_qimage(base), params, scale, skip, geometry));
}

} // namespace

class TestEnginePlacement : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _ink_400x200; // opaque, one colour
    QString _ink_50x20;

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        // One opaque colour means a covered pixel reads back as exactly INK, which the exact pixel
        // comparisons below depend on.
        _ink_400x200 = save_png(solid(400, 200, INK), _dir.filePath("ink_400x200.png"));
        _ink_50x20 = save_png(solid(50, 20, INK), _dir.filePath("ink_50x20.png"));
    }

    void calc_position_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("item");
        QTest::addColumn<int>("margin");
        QTest::addColumn<QPoint>("expected");
        // The expected value is the top-left corner: 1000 - 200 - 30 = 770 and 800 - 100 - 30 =
        // 670.
        QTest::newRow("br margin 30")
            << "br" << QSize(1000, 800) << QSize(200, 100) << 30 << QPoint(770, 670);
        QTest::newRow("tl margin 30")
            << "tl" << QSize(1000, 800) << QSize(200, 100) << 30 << QPoint(30, 30);
        // Right edge: 1000 - 200 - 5 = 795, with y = 5 from the margin.
        QTest::newRow("tr margin 5")
            << "tr" << QSize(1000, 800) << QSize(200, 100) << 5 << QPoint(795, 5);
        QTest::newRow("bl margin 0")
            << "bl" << QSize(1000, 800) << QSize(200, 100) << 0 << QPoint(0, 700);
        // (101 - 50) / 2 = 25.5 and (60 - 25) / 2 = 17.5 both truncate, giving 25 and 17.
        QTest::newRow("cc odd width")
            << "cc" << QSize(101, 60) << QSize(50, 25) << 0 << QPoint(25, 17);
        // Centring ignores the margin: (100 - 20) / 2 = 40 on both axes.
        QTest::newRow("cc ignores margin")
            << "cc" << QSize(100, 100) << QSize(20, 20) << 30 << QPoint(40, 40);
        // (200 - 300) / 2 = -50 is clamped to 0, so an oversize block starts at the left edge; y
        // is (100 - 50) / 2 = 25.
        QTest::newRow("overhang cc")
            << "cc" << QSize(200, 100) << QSize(300, 50) << 0 << QPoint(0, 25);
        // 200 - 300 - 10 and 100 - 150 - 10 are both negative and clamp to 0.
        QTest::newRow("overhang br")
            << "br" << QSize(200, 100) << QSize(300, 150) << 10 << QPoint(0, 0);
        // An unrecognised key centres on both axes and ignores the margin: (100 - 20) / 2 = 40,
        // (80 - 10) / 2 = 35.
        QTest::newRow("unknown key x")
            << "x" << QSize(100, 80) << QSize(20, 10) << 7 << QPoint(40, 35);
        QTest::newRow("empty key") << "" << QSize(100, 80) << QSize(20, 10) << 7 << QPoint(40, 35);
        // A lone "t" sets only the vertical edge: y = 7 from the margin while x stays centred at
        // 40.
        QTest::newRow("one letter t")
            << "t" << QSize(100, 80) << QSize(20, 10) << 7 << QPoint(40, 7);
        // 80 - 10 - 7 = 63, with x centred.
        QTest::newRow("one letter b")
            << "b" << QSize(100, 80) << QSize(20, 10) << 7 << QPoint(40, 63);
        QTest::newRow("odd letters zq")
            << "zq" << QSize(100, 80) << QSize(20, 10) << 7 << QPoint(40, 35);
    }
    void calc_position() {
        QFETCH(QString, key);
        QFETCH(QSize, canvas);
        QFETCH(QSize, item);
        QFETCH(int, margin);
        QFETCH(QPoint, expected);
        QCOMPARE(processor::calc_position(key, canvas, item, margin), expected);
    }

    // A 400 x 200 sticker at `percent` of the canvas width, placed on the grid.
    void grid_placement_data() {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("position");
        QTest::addColumn<int>("margin");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("centre");
        // Block width is percent of the canvas width with the 2:1 shape kept, so 20 % of 1000
        // gives 200 x 100; the corner 770, 670 plus half the block gives 870, 720.
        QTest::newRow("br margin 30")
            << QSize(1000, 800) << 20 << "br" << 30 << 1.0 << QPointF(870, 720);
        // int(25 * 0.5) = 12
        QTest::newRow("margin 25 at scale 0.5")
            << QSize(1000, 800) << 20 << "tl" << 25 << 0.5 << QPointF(112, 62);
        // A negative margin acts as zero here: the tl corner stays 0, 0, so the 200 x 100 block
        // centres at 100, 50.
        QTest::newRow("negative margin")
            << QSize(1000, 800) << 20 << "tl" << -40 << 1.0 << QPointF(100, 50);
        // 50 x 25 block: x = 51 // 2 = 25, y = 35 // 2 = 17
        QTest::newRow("cc on 101 wide")
            << QSize(101, 60) << 50 << "cc" << 0 << 1.0 << QPointF(50, 29.5);
        // 300 x 150 block on 200 x 100: starts at the corner, overhangs right and bottom
        QTest::newRow("block wider than image")
            << QSize(200, 100) << 150 << "br" << 0 << 1.0 << QPointF(150, 75);
        // Over four million pixels the working image stays lazy and is drawn on in patches.
        QTest::newRow("large image")
            << QSize(2100, 2000) << 10 << "br" << 30 << 1.0 << QPointF(1965, 1917.5);
    }
    void grid_placement() {
        QFETCH(QSize, canvas);
        QFETCH(int, percent);
        QFETCH(QString, position);
        QFETCH(int, margin);
        QFETCH(double, scale);
        QFETCH(QPointF, centre);
        LayerParams p = image_layer(_ink_400x200, percent);
        p.position = position;
        p.margin = margin;
        GeometryMap geometry;
        const QImage out = render(solid(canvas.width(), canvas.height(), BASE),
                                  {{OverlayKind::Sticker, p}}, scale, std::nullopt, &geometry);
        QVERIFY(geometry.count(OverlayKind::Sticker));
        const LayerGeometry g = geometry[OverlayKind::Sticker];
        // Centres are corner plus half the block; for the large row 10 % of 2100 is 210 x 105 at
        // 2100 - 210 - 30 = 1860 and 2000 - 105 - 30 = 1865, giving 1965 and 1917.5.
        QCOMPARE(QPointF(g.cx, g.cy), centre);
        // Truncating centre minus half size recovers the corner, e.g. 29.5 - 12.5 = 17 for the cc
        // row.
        const QPoint corner(int(g.cx - g.w / 2.0), int(g.cy - g.h / 2.0));
        // INK at the corner with BASE just left and above pins the block to the exact pixel; each
        // neighbour check is skipped when the corner sits on that image edge.
        QCOMPARE(out.pixelColor(corner), INK);
        if (corner.x() > 0) QCOMPARE(out.pixelColor(corner - QPoint(1, 0)), BASE);
        if (corner.y() > 0) QCOMPARE(out.pixelColor(corner - QPoint(0, 1)), BASE);
    }

    // A 25 x 10 block (50 x 20 at 25 % of 100) centred on custom fractions of a 100 x 50 image;
    // `first` is the first column and row it covers.
    void custom_placement_data() {
        QTest::addColumn<double>("fx");
        QTest::addColumn<double>("fy");
        QTest::addColumn<QPoint>("first");
        // Centre 50, 25 minus half of 25 x 10 is 37.5, 20, and truncation gives column 37.
        QTest::newRow("centre") << 0.5 << 0.5 << QPoint(37, 20);
        // int(-12.5) = -12, int(-5) = -5: three quarters of the block are clipped
        QTest::newRow("origin corner") << 0.0 << 0.0 << QPoint(-12, -5);
        // cx = 10.0: int(-2.5) is -2, not -3
        QTest::newRow("truncation toward zero") << 0.1 << 0.0 << QPoint(-2, -5);
        // cx = 110 - 12.5 = 97.5 gives 97 and cy = 50 - 5 = 45, so only three columns and five
        // rows fall inside.
        QTest::newRow("past the right edge") << 1.1 << 1.0 << QPoint(97, 45);
        // 1e9 - 12.5 and -5e8 - 5 truncate to these values, which still fit in int; the clipped
        // rectangle is empty, so nothing may change.
        QTest::newRow("far outside") << 1e7 << -1e7 << QPoint(999'999'987, -500'000'005);
    }
    void custom_placement() {
        QFETCH(double, fx);
        QFETCH(double, fy);
        QFETCH(QPoint, first);
        LayerParams p = image_layer(_ink_50x20, 25);
        p.pos_mode = "custom";
        p.custom_pos = std::make_pair(fx, fy);
        p.position = "br"; // ignored in custom mode
        GeometryMap geometry;
        const QImage out =
            render(solid(100, 50, BASE), {{OverlayKind::Sticker, p}}, 1.0, std::nullopt, &geometry);
        const LayerGeometry g = geometry[OverlayKind::Sticker];
        // The reported centre is the unrounded fraction times the image size, not derived from the
        // truncated corner.
        QCOMPARE(QPointF(g.cx, g.cy), QPointF(fx * 100, fy * 50));
        QCOMPARE(QSize(g.w, g.h), QSize(25, 10));
        // The block is clipped to the image and then every pixel is checked, so a block one pixel
        // off fails.
        const QRect drawn = QRect(first, QSize(25, 10)) & out.rect();
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                QCOMPARE(out.pixelColor(x, y), drawn.contains(x, y) ? INK : BASE);
    }

    void absurd_custom_centre_draws_nothing() {
        LayerParams p = image_layer(_ink_50x20, 25);
        p.pos_mode = "custom";
        p.custom_pos = std::make_pair(1e300, -1e300);
        GeometryMap geometry;
        const QImage out =
            render(solid(100, 50, BASE), {{OverlayKind::Sticker, p}}, 1.0, std::nullopt, &geometry);
        QCOMPARE(out, solid(100, 50, BASE));
        // 1e300 times the width 100 is still reported as the centre, although the image stays
        // untouched.
        QCOMPARE(geometry[OverlayKind::Sticker].cx, 1e302);
    }

    void geometry_entries_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("recorded");
        // The expected lists keep this order, so the test also checks the order in which the
        // geometry map yields kinds.
        const QStringList all{"text_watermark", "image_watermark", "sticker", "free_text"};
        QTest::newRow("all four") << "" << all;
        QTest::newRow("text disabled") << "disable text" << all.mid(1);
        // Content of only spaces, tabs and newlines counts as blank and records nothing.
        QTest::newRow("text only blanks") << "blank text" << all.mid(1);
        QTest::newRow("text without font") << "no font" << all.mid(1);
        // A tiled text watermark records no entry; overlay_block_none likewise expects no single
        // block for it.
        QTest::newRow("text tiled") << "tile text" << all.mid(1);
        QTest::newRow("sticker skipped") << "skip sticker" << QStringList{all[0], all[1], all[3]};
        QTest::newRow("overlay file missing")
            << "missing overlay" << QStringList{all[0], all[2], all[3]};
        QTest::newRow("sticker without path")
            << "no sticker path" << QStringList{all[0], all[1], all[3]};
        QTest::newRow("free text kind absent") << "drop free text" << all.mid(0, 3);
    }
    void geometry_entries() {
        QFETCH(QString, change);
        QFETCH(QStringList, recorded);
        OverlayParams params;
        LayerParams& text = params[OverlayKind::TextWatermark];
        text.content = "Mark";
        text.font_path = DEJAVU;
        params[OverlayKind::ImageWatermark] = image_layer(_ink_400x200, 10);
        params[OverlayKind::Sticker] = image_layer(_ink_50x20, 10);
        LayerParams& free = params[OverlayKind::FreeText];
        free.content = "Free";
        free.font_path = DEJAVU;
        // Each row applies at most one change to this setup, which otherwise records all four
        // kinds.
        std::optional<OverlayKind> skip;
        if (change == "disable text") text.enabled = false;
        if (change == "blank text") text.content = " \n \t\n";
        if (change == "no font") text.font_path = "";
        if (change == "tile text") text.tile = true;
        if (change == "skip sticker") skip = OverlayKind::Sticker;
        if (change == "missing overlay")
            params[OverlayKind::ImageWatermark].path = _dir.filePath("gone.png");
        if (change == "no sticker path") params[OverlayKind::Sticker].path.reset();
        if (change == "drop free text") params.erase(OverlayKind::FreeText);
        GeometryMap geometry;
        render(solid(300, 200, BASE), params, 1.0, skip, &geometry);
        QStringList got;
        for (const auto& [kind, g] : geometry)
            got << kind_id(kind);
        QCOMPARE(got, recorded);
    }

    void no_layers_gives_the_input_as_rgba_data() {
        // Rows cover three, four and one band, either computed on demand or made concrete with
        // copy_memory.
        QTest::addColumn<int>("bands");
        QTest::addColumn<bool>("in_memory");
        QTest::newRow("rgb computed on demand") << 3 << false;
        QTest::newRow("rgb in memory") << 3 << true;
        QTest::newRow("rgba in memory") << 4 << true;
        QTest::newRow("grey") << 1 << true;
    }
    void no_layers_gives_the_input_as_rgba() {
        QFETCH(int, bands);
        QFETCH(bool, in_memory);
        QImage base(7, 5, QImage::Format_RGBA8888);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                base.setPixelColor(x, y,
                                   bands == 1 ? QColor(x * 30, x * 30, x * 30)
                                              : QColor(x * 30, y * 40, 99, bands == 4 ? 200 : 255));
        vips::VImage input =
            from_qimage(base).extract_band(0, vips::VImage::option()->set("n", bands));
        // Tagging the band B_W marks it as grey; the base uses equal channels for this row, so the
        // expected RGBA output is that grey repeated with alpha 255.
        if (bands == 1)
            input =
                input.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
        if (in_memory) input = input.copy_memory();
        // With no layers the result is the input as RGBA: three-band rows gain alpha 255 and the
        // four-band row keeps its alpha 200.
        QCOMPARE(to_qimage(processor::process_image(input, {})), base);
    }

    void input_image_is_not_modified() {
        // Alpha 128 makes the input semi-transparent, so any drawing into it would change its
        // pixels.
        const vips::VImage input = from_qimage(solid(60, 40, QColor(1, 2, 3, 128)));
        const QImage before = to_qimage(input);
        LayerParams p = image_layer(_ink_50x20, 50);
        processor::process_image(input, {{OverlayKind::Sticker, p}});
        QCOMPARE(to_qimage(input), before);
    }

    void block_size_matches_geometry_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("scale");
        for (const char* kind : {"text_watermark", "image_watermark", "sticker", "free_text"})
            for (double scale : {1.0, 0.37})
                QTest::addRow("%s at %g", kind, scale) << QString(kind) << scale;
    }
    void block_size_matches_geometry() {
        QFETCH(QString, kind);
        QFETCH(double, scale);
        // One parameter set serves all four kinds: the text kinds read content and font, the image
        // kinds read the path.
        LayerParams p = image_layer(_ink_400x200, 33);
        p.content = "Block\nsize";
        p.font_path = DEJAVU;
        p.bold = true;
        p.italic = true;
        p.rotation = 30;
        const OverlayKind k = *kind_from_id(kind);
        GeometryMap geometry;
        const QImage base = solid(777, 555, BASE);
        render(base, {{k, p}}, scale, std::nullopt, &geometry);
        // The block rendered alone must match the size the full pipeline reports; as
        // quarter_turns_are_exact shows, that size is the unturned block, with the 30-degree angle
        // stored separately.
        const std::optional<vips::VImage> block =
            processor::render_overlay_block(k, p, base.size(), scale);
        QVERIFY(block);
        QCOMPARE(QSize(block->width(), block->height()), QSize(geometry[k].w, geometry[k].h));
        QCOMPARE(geometry[k].angle, 30.0);
    }

    void overlay_block_none_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("tile");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("tiled text watermark") << "text_watermark" << true << true;
        QTest::newRow("disabled free text") << "free_text" << false << false;
        QTest::newRow("disabled sticker") << "sticker" << false << false;
    }
    void overlay_block_none() {
        QFETCH(QString, kind);
        QFETCH(bool, tile);
        QFETCH(bool, enabled);
        // All other inputs are valid, so only tiling or the disabled flag can make the result
        // empty.
        LayerParams p = image_layer(_ink_50x20, 30);
        p.content = "x";
        p.font_path = DEJAVU;
        p.tile = tile;
        p.enabled = enabled;
        QVERIFY(!processor::render_overlay_block(*kind_from_id(kind), p, {100, 100}));
    }

    // A 200 x 100 block with no two equal pixels, at its own size (50 % of 400): quarter turns
    // must move pixels without resampling.
    void quarter_turns_are_exact_data() {
        QTest::addColumn<double>("angle");
        // -90 and 450 lie outside one turn; the geometry must report them as given, not reduced.
        for (double a : {0.0, 90.0, 180.0, 270.0, -90.0, 450.0})
            QTest::addRow("%g", a) << a;
    }
    void quarter_turns_are_exact() {
        QFETCH(double, angle);
        QImage pattern(200, 100, QImage::Format_RGBA8888);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                pattern.setPixelColor(x, y, QColor(x, y * 2, (x * 7 + y) % 256));
        // 50 % of the 400-wide canvas is 200, the pattern's own width, so the block is not resized
        // before turning.
        LayerParams p = image_layer(save_png(pattern, _dir.filePath("pattern.png")), 50);
        p.rotation = angle;
        p.pos_mode = "custom";
        p.custom_pos = std::make_pair(0.5, 0.5);
        GeometryMap geometry;
        const QImage out = render(solid(400, 400, BASE), {{OverlayKind::Sticker, p}}, 1.0,
                                  std::nullopt, &geometry);
        // Qt turns exactly only for angles within one turn.
        const QImage turned = pattern.transformed(QTransform().rotate(std::fmod(angle, 360.0)));
        // The block centres on canvas point 200, 200; for 90 degrees the turned block is 100 x
        // 200, so its corner is 150, 100.
        const QPoint corner(200 - turned.width() / 2, 200 - turned.height() / 2);
        QCOMPARE(out.copy(QRect(corner, turned.size())), turned);
        const LayerGeometry g = geometry[OverlayKind::Sticker];
        // For every angle the reported size stays the unturned 200 x 100.
        QCOMPARE(QSize(g.w, g.h), QSize(200, 100));
        QCOMPARE(g.angle, angle);
    }

    // Any angle turns clockwise about the block's centre: the right half of the block goes down.
    void rotation_is_clockwise_about_the_centre() {
        QImage halves = solid(200, 100, QColor(0, 0, 255));
        for (int y = 0; y < 100; ++y)
            for (int x = 100; x < 200; ++x)
                halves.setPixelColor(x, y, QColor(255, 0, 0));
        // 50 % of 400 is 200, so the halves keep their size and each half's centre sits 50 px from
        // the block centre.
        LayerParams p = image_layer(save_png(halves, _dir.filePath("halves.png")), 50);
        p.rotation = 30;
        p.position = "cc";
        GeometryMap geometry;
        const QImage out = render(solid(400, 400, QColor(0, 0, 0)), {{OverlayKind::Sticker, p}},
                                  1.0, std::nullopt, &geometry);
        QPointF red, blue;
        int reds = 0, blues = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                const QColor c = out.pixelColor(x, y);
                // Thresholds above 200 skip the black background and most blended edge pixels;
                // each colour's coordinates are summed for a mean position.
                if (c.red() > 200) red += QPointF(x, y), ++reds;
                if (c.blue() > 200) blue += QPointF(x, y), ++blues;
            }
        // Dividing the sums by the counts gives each half's centroid.
        red /= reds;
        blue /= blues;
        const LayerGeometry g = geometry[OverlayKind::Sticker];
        // Half centres at +-50 px along the turned axis: (cos 30, sin 30) * 50 = (43.3, 25).
        QVERIFY(qAbs(red.x() - g.cx - 43.3) < 1.5 && qAbs(red.y() - g.cy - 25) < 1.5);
        QVERIFY(qAbs(blue.x() - g.cx + 43.3) < 1.5 && qAbs(blue.y() - g.cy + 25) < 1.5);
    }
};

TESSARIN_TEST_MAIN(TestEnginePlacement)
#include "tst_engine_placement.moc"
