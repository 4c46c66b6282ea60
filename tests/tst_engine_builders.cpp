// SPDX-License-Identifier: MIT
// The layer builders: opacity, text blocks, the tile layer, overlay sizes and build errors.
#include "engine/builders.h"
#include "engine/processor.h"
#include "imageio/image_io.h"
#include "testutil.h"
#include "testutil_engine.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace testutil;
using vips::VImage;

// _dir holds the overlay PNGs and broken files the tests write; it lives as long as the test
// object.
class TestEngineBuilders : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Writes a solid-colour PNG whose name encodes size and colour, so each distinct overlay gets
    // its own file.
    QString _overlay(int w, int h, QColor color = QColor(30, 200, 90)) {
        return save_png(solid(w, h, color),
                        _dir.filePath(QStringLiteral("overlay_%1x%2_%3.png")
                                          .arg(w)
                                          .arg(h)
                                          .arg(color.name(QColor::HexArgb).mid(1))));
    }

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    // Expected alpha is alpha * opacity / 100 truncated: 255 at 50 gives 127.5, then 127; 1 at 99
    // gives 0.99, then 0; a negative opacity gives 0.
    void opacity_data() {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("expected");
        QTest::newRow("255 at 50 truncates") << 255 << 50 << 127;
        QTest::newRow("255 at 80") << 255 << 80 << 204;
        QTest::newRow("255 at 99") << 255 << 99 << 252;
        QTest::newRow("100 at 33") << 100 << 33 << 33;
        QTest::newRow("1 at 99") << 1 << 99 << 0;
        QTest::newRow("255 at 0") << 255 << 0 << 0;
        QTest::newRow("200 at -5") << 200 << -5 << 0;
    }
    void opacity() {
        QFETCH(int, alpha);
        QFETCH(int, opacity);
        QFETCH(int, expected);
        // Only alpha changes: the colour channels must come back exactly as given.
        const QImage out = to_qimage(
            builders::apply_opacity(from_qimage(solid(3, 2, QColor(9, 80, 201, alpha))), opacity));
        QCOMPARE(out, solid(3, 2, QColor(9, 80, 201, expected)));
    }

    void full_opacity_returns_the_same_image_data() {
        QTest::addColumn<int>("opacity");
        QTest::newRow("100") << 100;
        QTest::newRow("150") << 150;
    }
    void full_opacity_returns_the_same_image() {
        QFETCH(int, opacity);
        const VImage layer = from_qimage(solid(3, 2, QColor(1, 2, 3, 4)));
        // Comparing the underlying vips image pointers checks that an opacity of 100 or more hands
        // back the very same image, not an equal copy.
        QCOMPARE(builders::apply_opacity(layer, opacity).get_image(), layer.get_image());
    }

    // Clear space around the ink: 3 pixels, 4 with the bold outline, on every side.
    void text_margins_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("margin");
        QTest::newRow("plain") << "Hello" << false << 3;
        QTest::newRow("bold") << "Hello" << true << 4;
        QTest::newRow("plain two lines") << "gy\nWAV" << false << 3;
        QTest::newRow("bold two lines") << "gy\nWAV" << true << 4;
    }
    // The ink box, shrunk by the margin on each side, must match the layer's rect exactly, so the
    // margin is the same on all four sides.
    void text_margins() {
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QFETCH(int, margin);
        const QImage layer =
            to_qimage(builders::render_text_layer(text, DEJAVU, 40, {0, 0, 0}, bold));
        const QRect ink = ink_box(layer);
        QCOMPARE(ink, layer.rect().adjusted(margin, margin, -margin, -margin));
    }

    // The bold layer grows by 2 pixels per side: one of outline and one of extra margin.
    void bold_outline_widens_the_ink() {
        const QImage plain = to_qimage(builders::render_text_layer("I", DEJAVU, 40, {0, 0, 0}));
        const QImage bold =
            to_qimage(builders::render_text_layer("I", DEJAVU, 40, {0, 0, 0}, true));
        // One pixel of outline on each side of the ink, one more pixel of margin each side.
        QCOMPARE(bold.size(), plain.size() + QSize(4, 4));
    }

    // Every non-transparent pixel carries the exact colour, so antialiasing lives only in alpha;
    // more than 50 fully opaque pixels shows a glyph was really drawn.
    void text_is_drawn_opaque_in_its_colour() {
        const QImage layer =
            to_qimage(builders::render_text_layer("X", DEJAVU, 40, {20, 140, 250}));
        int opaque = 0;
        for (int y = 0; y < layer.height(); ++y)
            for (int x = 0; x < layer.width(); ++x) {
                const QColor c = layer.pixelColor(x, y);
                if (c.alpha() == 0) continue;
                QCOMPARE(QColor(c.red(), c.green(), c.blue()), QColor(20, 140, 250));
                opaque += c.alpha() == 255;
            }
        QVERIFY(opaque > 50);
    }

    // "H\r\n\nH" is three lines: the CRLF is one break and the following newline another, so it is
    // two line steps taller than one line.
    void lines_step_by_line_height_plus_4() {
        const QImage one = to_qimage(builders::render_text_layer("H", DEJAVU, 40, {0, 0, 0}));
        const QImage two = to_qimage(builders::render_text_layer("H\nH", DEJAVU, 40, {0, 0, 0}));
        const QImage three =
            to_qimage(builders::render_text_layer("H\r\n\nH", DEJAVU, 40, {0, 0, 0}));
        // DejaVu Sans at 40 px: line height round(2384 / 2048 * 40) = 47, plus 4.
        QCOMPARE(two.height() - one.height(), 51);
        QCOMPARE(three.height() - one.height(), 2 * 51);
        QCOMPARE(two.width(), one.width()); // left-aligned lines of equal ink
    }

    void italic_widens_by_the_shear_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("size 20") << 20;
        QTest::newRow("size 33") << 33;
        QTest::newRow("size 90") << 90;
    }
    // The heights match, and the width grows by int(0.28 * height), the horizontal shift of the
    // bottom row.
    void italic_widens_by_the_shear() {
        QFETCH(int, size);
        const VImage plain = builders::render_text_layer("Slant", DEJAVU, size, {0, 0, 0});
        const VImage italic =
            builders::render_text_layer("Slant", DEJAVU, size, {0, 0, 0}, false, true);
        QCOMPARE(italic.height(), plain.height());
        QCOMPARE(italic.width(), plain.width() + int(0.28 * plain.height()));
    }

    // Row y moves right by 0.28 * y: a vertical bar leans right going down.
    void italic_shears_lower_rows_right() {
        const QImage plain = to_qimage(builders::render_text_layer("|", DEJAVU, 80, {0, 0, 0}));
        const QImage italic =
            to_qimage(builders::render_text_layer("|", DEJAVU, 80, {0, 0, 0}, false, true));
        // Leftmost pixel with alpha above half in row y, or -1 if the row has none.
        const auto first_ink = [](const QImage& image, int y) {
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128) return x;
            return -1;
        };
        const QRect ink = ink_box(plain);
        // Three rows inside the plain bar's ink: near the top, the middle and near the bottom; one
        // pixel of rounding is allowed.
        for (int y : {ink.top() + 2, ink.center().y(), ink.bottom() - 2})
            QVERIFY2(qAbs(first_ink(italic, y) - first_ink(plain, y) - 0.28 * y) <= 1.0,
                     qPrintable(QString::number(y)));
    }

    void content_is_trimmed_but_inner_breaks_stay() {
        LayerParams p;
        p.font_path = DEJAVU;
        p.content = "\n  Hello  \n";
        // At scale 1.0 the free-text block with default parameters matches a 60 px red rendering;
        // surrounding spaces and newlines go, but the inner line break stays.
        const QImage block = to_qimage(*builders::_block_free_text(p, 1.0));
        QCOMPARE(block, to_qimage(builders::render_text_layer("Hello", DEJAVU, 60, {255, 0, 0})));
        p.content = " A\nB ";
        QCOMPARE(to_qimage(*builders::_block_free_text(p, 1.0)),
                 to_qimage(builders::render_text_layer("A\nB", DEJAVU, 60, {255, 0, 0})));
    }

    // The size is int(font_size * scale), floored at 4: 75 * 0.3 = 22.5 gives 22, while 8 * 0.25 =
    // 2 is raised to 4.
    void text_size_under_scale_data() {
        QTest::addColumn<int>("font_size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("expected");
        QTest::newRow("80 at 0.5") << 80 << 0.5 << 40;
        QTest::newRow("75 at 0.3 truncates") << 75 << 0.3 << 22;
        QTest::newRow("8 at 0.25 minimum 4") << 8 << 0.25 << 4;
    }
    void text_size_under_scale() {
        QFETCH(int, font_size);
        QFETCH(double, scale);
        QFETCH(int, expected);
        LayerParams p;
        p.font_path = DEJAVU;
        p.content = "Size";
        p.font_size = font_size;
        // Full opacity keeps alpha untouched, so the block can equal a plain white rendering.
        p.opacity = 100;
        // Reduced text is drawn unhinted, as the full-size text shrunk would look.
        QCOMPARE(to_qimage(*builders::_block_text_watermark(p, scale)),
                 to_qimage(builders::render_text_layer("Size", DEJAVU, expected, {255, 255, 255},
                                                       false, false, false)));
    }

    // NOTO_CJK is a font collection; these glyphs must come from it, not from a fallback box.
    void collection_font_draws_chinese() {
        const QImage zhong =
            to_qimage(builders::render_text_layer("中文", NOTO_CJK, 40, {0, 0, 0}));
        const QImage shui = to_qimage(builders::render_text_layer("水印", NOTO_CJK, 40, {0, 0, 0}));
        // Real glyphs, not empty boxes: two different words come out different.
        QVERIFY(ink_box(zhong).height() > 25 && ink_box(zhong).width() > 60);
        QVERIFY(zhong != shui);
    }

    void unusable_font_reaches_the_caller_data() {
        QTest::addColumn<QString>("font");
        QTest::newRow("not a font") << "broken.ttf";
        QTest::newRow("missing") << "absent.ttf";
    }
    // The broken font is a text file written here, and the missing one is never created; either
    // way the RenderError message must name the path.
    void unusable_font_reaches_the_caller() {
        QFETCH(QString, font);
        const QString path = _dir.filePath(font);
        if (font == "broken.ttf") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is not a font file at all");
        }
        LayerParams p;
        p.content = "x";
        p.font_path = path;
        try {
            processor::process_image(from_qimage(solid(50, 50, Qt::gray)),
                                     {{OverlayKind::FreeText, p}});
            QFAIL("no error");
        } catch (const RenderError& e) {
            QVERIFY2(QString(e.what()).contains(path), e.what());
        }
    }

    // Only the PNG signature is valid, so decoding fails; the ImageError must start with the path
    // and ": ".
    void undecodable_overlay_reaches_the_caller() {
        const QString path = _dir.filePath("overlay.png");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1A\n but nothing more");
        f.close();
        try {
            processor::process_image(from_qimage(solid(50, 50, Qt::gray)),
                                     {{OverlayKind::ImageWatermark, image_layer(path, 20)}});
            QFAIL("no error");
        } catch (const image_io::ImageError& e) {
            QVERIFY2(QString(e.what()).startsWith(path + ": "), e.what());
        }
    }

    // The width is int(canvas_width * percent / 100) and the height keeps the overlay's shape,
    // truncated; the default is 30 % for watermarks and 50 % for stickers, and neither side drops
    // below 1.
    void overlay_sizes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("overlay");
        QTest::addColumn<int>("canvas_width");
        QTest::addColumn<std::optional<int>>("percent");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("400x200 at 30% of 1000")
            << "image_watermark" << QSize(400, 200) << 1000 << std::optional(30) << QSize(300, 150);
        // tw = int(40 * 5 / 100) = 2, th = int(1000 * (2 / 3)) = 666
        QTest::newRow("3x1000 at 5% of 40")
            << "sticker" << QSize(3, 1000) << 40 << std::optional(5) << QSize(2, 666);
        QTest::newRow("watermark default 30%") << "image_watermark" << QSize(400, 200) << 1000
                                               << std::optional<int>() << QSize(300, 150);
        QTest::newRow("sticker default 50%")
            << "sticker" << QSize(400, 200) << 1000 << std::optional<int>() << QSize(500, 250);
        // 1 % of 50 is 0.5, truncated to 0, and the 1x1 floor raises both sides.
        QTest::newRow("at least 1x1")
            << "sticker" << QSize(400, 200) << 50 << std::optional(1) << QSize(1, 1);
        QTest::newRow("enlarged 200%")
            << "image_watermark" << QSize(40, 20) << 100 << std::optional(200) << QSize(200, 100);
    }
    void overlay_sizes() {
        QFETCH(QString, kind);
        QFETCH(QSize, overlay);
        QFETCH(int, canvas_width);
        QFETCH(std::optional<int>, percent);
        QFETCH(QSize, expected);
        LayerParams p;
        p.path = _overlay(overlay.width(), overlay.height());
        p.scale_percent = percent;
        const QSize canvas(canvas_width, 10); // the height plays no part
        const std::optional<VImage> block = kind == "sticker"
                                                ? builders::_block_sticker(p, canvas)
                                                : builders::_block_image_watermark(p, canvas);
        QVERIFY(block);
        QCOMPARE(QSize(block->width(), block->height()), expected);
    }

    // A watermark with no opacity set uses 80 (255 becomes 204); a sticker ignores the setting and
    // stays fully opaque.
    void overlay_opacity_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<int>>("opacity");
        QTest::addColumn<int>("alpha");
        QTest::newRow("watermark default 80") << "image_watermark" << std::optional<int>() << 204;
        QTest::newRow("watermark 50") << "image_watermark" << std::optional(50) << 127;
        QTest::newRow("sticker has none") << "sticker" << std::optional(50) << 255;
    }
    void overlay_opacity() {
        QFETCH(QString, kind);
        QFETCH(std::optional<int>, opacity);
        QFETCH(int, alpha);
        LayerParams p = image_layer(_overlay(20, 10), 20);
        p.opacity = opacity;
        const std::optional<VImage> block = kind == "sticker"
                                                ? builders::_block_sticker(p, {100, 100})
                                                : builders::_block_image_watermark(p, {100, 100});
        // The block keeps the overlay's own 20x10 size here, so every pixel is compared exactly
        // against the expected alpha.
        QCOMPARE(to_qimage(*block), solid(20, 10, QColor(30, 200, 90, alpha)));
    }

    // Colour is weighted by alpha when resampling: the invisible colour of the transparent
    // surround (blue here) must not bleed into the edge of the red square.
    void resampling_leaves_no_fringe_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("rotation");
        QTest::newRow("reduced") << 23 << 0.0;
        QTest::newRow("enlarged") << 170 << 0.0;
        QTest::newRow("rotated") << 50 << 33.0;
    }
    void resampling_leaves_no_fringe() {
        QFETCH(int, percent);
        QFETCH(double, rotation);
        // A transparent blue surround and an opaque red 20x20 centre; any blue near the edge would
        // come from the invisible colour.
        QImage square = solid(40, 40, QColor(0, 0, 255, 0));
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x)
                square.setPixelColor(x, y, QColor(255, 0, 0));
        LayerParams p = image_layer(save_png(square, _dir.filePath("fringe.png")), percent);
        p.rotation = rotation;
        p.position = "cc";
        // The sticker is centred ("cc") on a fully transparent canvas, so every visible pixel
        // comes from the square.
        const QImage out = to_qimage(processor::process_image(
            from_qimage(solid(80, 80, QColor(0, 0, 0, 0))), {{OverlayKind::Sticker, p}}));
        int seen = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const QColor c = out.pixelColor(x, y);
                // Nearly transparent pixels are skipped, since their rounded colour says little.
                if (c.alpha() < 8) continue;
                ++seen;
                QVERIFY2(
                    c.blue() <= 2 && c.red() >= 250,
                    qPrintable(
                        QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(c.name(QColor::HexArgb))));
            }
        // At least one visible pixel must have been checked, so an empty result cannot pass.
        QVERIFY(seen > 0);
    }
};

TESSARIN_TEST_MAIN(TestEngineBuilders)
#include "tst_engine_builders.moc"
