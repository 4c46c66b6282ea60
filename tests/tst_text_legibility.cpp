// SPDX-License-Identifier: MIT
// What keeps text legible: the shadow under it, and the fallback face for characters the
// chosen font cannot draw.
#include "app/fonts.h"
#include "base/font_match.h"
#include "engine/builders.h"
#include "engine/processor.h"
#include "imageio/image_io.h"
#include "testutil.h"
#include "testutil_engine.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>

using namespace testutil;
using vips::VImage;

namespace {

LayerParams text_layer(Rgb color, bool shadow) {
    LayerParams p;
    p.content = QStringLiteral("Sample");
    p.font_path = DEJAVU;
    p.font_size = 40;
    p.color = color;
    p.opacity = 100;
    p.position = QStringLiteral("cc");
    if (shadow) p.shadow = true;
    return p;
}

// Rec. 601 luma of a pixel.
double luma(QRgb c) {
    return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
}

// Lowest and highest luma over the image.
std::pair<double, double> luma_range(const QImage& image) {
    double lo = 255, hi = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double l = luma(image.pixel(x, y));
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    return {lo, hi};
}

} // namespace

class TestTextLegibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { image_io::init_vips(); }

    // Text of the photo's own colour vanishes without the shadow and stands out with it.
    void shadow_on_a_photo_of_the_text_colour_data() {
        QTest::addColumn<QColor>("photo");
        QTest::addColumn<bool>("light");
        QTest::newRow("white text on white") << QColor(Qt::white) << true;
        QTest::newRow("black text on black") << QColor(Qt::black) << false;
    }
    void shadow_on_a_photo_of_the_text_colour() {
        QFETCH(QColor, photo);
        QFETCH(bool, light);
        const Rgb text{photo.red(), photo.green(), photo.blue()};
        const VImage base = from_qimage(solid(300, 160, photo));
        for (OverlayKind kind : {OverlayKind::TextWatermark, OverlayKind::FreeText}) {
            const auto [plain_lo, plain_hi] = luma_range(
                to_qimage(processor::process_image(base, {{kind, text_layer(text, false)}})));
            QCOMPARE(plain_lo, plain_hi); // nothing to see
            const auto [lo, hi] = luma_range(
                to_qimage(processor::process_image(base, {{kind, text_layer(text, true)}})));
            // A black shadow under white text, a white one under black text.
            QVERIFY2(light ? lo < 60 : hi > 195,
                     qPrintable(QStringLiteral("%1 %2").arg(lo).arg(hi)));
        }
    }

    void shadow_colour_data() {
        QTest::addColumn<Rgb>("text");
        QTest::addColumn<Rgb>("shadow");
        QTest::newRow("white") << Rgb{255, 255, 255} << Rgb{0, 0, 0};
        QTest::newRow("yellow is light") << Rgb{255, 255, 0} << Rgb{0, 0, 0};
        QTest::newRow("red is dark") << Rgb{255, 0, 0} << Rgb{255, 255, 255};
        QTest::newRow("black") << Rgb{0, 0, 0} << Rgb{255, 255, 255};
        QTest::newRow("mid grey 128 is light") << Rgb{128, 128, 128} << Rgb{0, 0, 0};
        QTest::newRow("grey 127 is dark") << Rgb{127, 127, 127} << Rgb{255, 255, 255};
    }
    void shadow_colour() {
        QFETCH(Rgb, text);
        QFETCH(Rgb, shadow);
        QCOMPARE(builders::shadow_color(text), shadow);
    }

    void shadow_shape_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("blur");
        QTest::newRow("80 px") << 80 << 5 << 6; // 4.8 and 6.4
        QTest::newRow("200 px") << 200 << 12 << 16;
        QTest::newRow("tiny text keeps a pixel") << 4 << 1 << 1;
    }
    void shadow_shape() {
        QFETCH(int, size);
        QFETCH(int, offset);
        QFETCH(int, blur);
        const builders::ShadowShape shape = builders::shadow_shape(size);
        QCOMPARE(shape.offset, offset);
        QCOMPARE(shape.blur, blur);
    }

    // The block grows by the shadow's reach, so the frame the canvas draws holds all of it; the
    // text itself keeps its pixels, its place moved by the growth on the left and top.
    void shadow_grows_the_block_and_keeps_the_text() {
        LayerParams p = text_layer({255, 255, 255}, false);
        p.font_size = 80;
        const QImage plain = to_qimage(*builders::_block_free_text(p, 1.0));
        p.shadow = true;
        const QImage shadowed = to_qimage(*builders::_block_free_text(p, 1.0));
        const builders::ShadowShape shape = builders::shadow_shape(80);
        const int before = shape.blur - shape.offset, after = shape.offset + shape.blur;
        QCOMPARE(shadowed.size(), plain.size() + QSize(before + after, before + after));
        // Fully opaque text pixels are the text's own.
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (qAlpha(plain.pixel(x, y)) == 255)
                    QCOMPARE(shadowed.pixel(x + before, y + before), plain.pixel(x, y));
        // Nothing reaches the block's edge.
        QCOMPARE(ink_box(shadowed).adjusted(-1, -1, 1, 1) & shadowed.rect(),
                 ink_box(shadowed).adjusted(-1, -1, 1, 1));
    }

    void shadow_follows_opacity_and_tiles() {
        LayerParams p = text_layer({255, 255, 255}, true);
        p.opacity = 50;
        const QImage block = to_qimage(*builders::_block_text_watermark(p, 1.0));
        int top = 0;
        for (int y = 0; y < block.height(); ++y)
            for (int x = 0; x < block.width(); ++x)
                top = std::max(top, qAlpha(block.pixel(x, y)));
        QCOMPARE(top, 127);
        // Tiled on white, the shadow shows too.
        p.tile = true;
        p.opacity = 100;
        const auto [lo, hi] = luma_range(to_qimage(processor::process_image(
            from_qimage(solid(400, 300, Qt::white)), {{OverlayKind::TextWatermark, p}})));
        QVERIFY(lo < 60);
        QCOMPARE(hi, 255.0);
    }

    // Characters the chosen font lacks come from the face that has them, drawn exactly as that
    // face draws them: no empty boxes.
    void missing_glyphs_drawn_by_the_fallback_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("chinese") << QStringLiteral("版权所有");
        QTest::newRow("single character") << QStringLiteral("中");
    }
    void missing_glyphs_drawn_by_the_fallback() {
        QFETCH(QString, text);
        const std::optional<font_match::Face> face = font_match::sans_serif_for(text);
        QVERIFY(face);
        QCOMPARE(QFileInfo(face->path).canonicalFilePath(),
                 QFileInfo(NOTO_CJK).canonicalFilePath());
        const QImage fallback = to_qimage(builders::render_text_layer(text, DEJAVU, 40, {0, 0, 0}));
        const QImage direct = to_qimage(builders::render_text_layer(text, NOTO_CJK, 40, {0, 0, 0}));
        QCOMPARE(fallback, direct);
    }

    void mixed_text_keeps_both_scripts() {
        // Latin from the chosen face, Chinese from the fallback, on one line: the ink is the
        // sum of both parts (up to anti-aliasing at other sub-pixel positions).
        const auto ink = [](const QString& text, const QString& font) {
            const QImage block = to_qimage(builders::render_text_layer(text, font, 40, {0, 0, 0}));
            qint64 sum = 0;
            for (int y = 0; y < block.height(); ++y)
                for (int x = 0; x < block.width(); ++x)
                    sum += qAlpha(block.pixel(x, y));
            return double(sum);
        };
        const double parts = ink("AB", DEJAVU) + ink("中", NOTO_CJK);
        QVERIFY(qAbs(ink("AB中", DEJAVU) - parts) < 0.03 * parts);
    }

    void missing_characters_data() {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("missing");
        QTest::newRow("latin font, chinese text") << DEJAVU << "© 版权所有"
                                                  << "版权所有";
        QTest::newRow("each character once") << DEJAVU << "版 版\n权"
                                             << "版权";
        QTest::newRow("latin font, latin text") << DEJAVU << "© Studio {name}"
                                                << "";
        QTest::newRow("cjk font covers chinese") << NOTO_CJK << "版权所有 ABC"
                                                 << "";
        QTest::newRow("not a font: all of it") << "/nonexistent.ttf"
                                               << "ab b"
                                               << "ab";
    }
    void missing_characters() {
        QFETCH(QString, font);
        QFETCH(QString, text);
        QFETCH(QString, missing);
        QCOMPARE(fonts::missing_characters(font, text), missing);
    }
};

TESSARIN_TEST_MAIN(TestTextLegibility)
#include "tst_text_legibility.moc"
