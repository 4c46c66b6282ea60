// SPDX-License-Identifier: MIT
// Sizes in percent of the photo's shorter side and the shorter-side scale basis: what the engine
// draws for them, and how parameter files and presets read them.
#include "app/preset.h"
#include "engine/processor.h"
#include "imageio/image_io.h"
#include "model/params_json.h"
#include "testutil.h"
#include "testutil_engine.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using vips::VImage;

namespace {

// Parses the literal and returns its top-level object. Qt gives a null document for text it cannot
// parse, and the object of that document is empty, so a broken literal shows up as missing keys in
// the later checks, not as an error here.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Both the percent layer and its pixel twin start from this layer, with the same content and font
// file, so only the size field under test differs between them.
LayerParams text_layer() {
    LayerParams p;
    p.content = QStringLiteral("Lake Garda");
    p.font_path = testutil::DEJAVU;
    return p;
}

VImage blank(int w, int h) {
    // The canvas is a black 3-band image cast to 8-bit, and its size alone sets the shorter side
    // the percentages are taken from. For 1000x800 that side is 800.
    return VImage::black(w, h, VImage::option()->set("bands", 3)).cast(VIPS_FORMAT_UCHAR);
}

} // namespace

class TestRelativeSizes : public QObject {
    Q_OBJECT

private slots:
    // The ink of the same text, in percent of the shorter side, on three photos: equal within
    // the rounding of the font size and of the glyphs to whole pixels (fixed pixel sizes differ
    // by half); and each the block of its pixel twin.
    void font_percent_keeps_relative_text_height() {
        LayerParams p = text_layer();
        p.font_size_percent = 4.0;
        std::vector<double> relative;
        // The first and last photos have the same 2160-px shorter side in landscape and in
        // portrait. The middle one has a 3172-px shorter side, so the text must grow with the
        // photo.
        for (const QSize photo : {QSize(3840, 2160), QSize(5640, 3172), QSize(2160, 3840)}) {
            const std::optional<VImage> block =
                processor::render_overlay_block(OverlayKind::FreeText, p, photo);
            QVERIFY(block);
            const int shorter = std::min(photo.width(), photo.height());
            // The text's height is taken from its ink box and divided by the shorter side. At 4 %,
            // that is about 86 px of 2160 and about 127 px of 3172.
            relative.push_back(testutil::ink_box(testutil::to_qimage(*block)).height() /
                               double(shorter));

            LayerParams twin = text_layer();
            // The twin rounds 4 % of the shorter side to the nearest whole pixel: 0.04 * 2160 =
            // 86.4 gives 86, and 0.04 * 3172 = 126.88 gives 127. An equal image therefore means
            // the percentage goes through the same rounding before it is drawn.
            twin.font_size = int(std::lround(0.04 * shorter));
            QCOMPARE(testutil::to_qimage(*block),
                     testutil::to_qimage(
                         *processor::render_overlay_block(OverlayKind::FreeText, twin, photo)));
        }
        // Every ratio must lie within 3 % of the first photo's ratio. This leaves room for the
        // whole-pixel font size and the pixel grid of the glyphs.
        for (double r : relative)
            QVERIFY2(std::abs(r - relative[0]) < 0.03 * relative[0],
                     qPrintable(QStringLiteral("%1 against %2").arg(r).arg(relative[0])));
    }

    // The preview renders the percentage at the render scale like any pixel size.
    void preview_scale_applies_after_rounding() {
        LayerParams p = text_layer();
        p.font_size_percent = 2.5; // 54 px on a 2160 px shorter side
        LayerParams twin = text_layer();
        twin.font_size = 54;
        // The shorter side of the preview is 562, and 2.5 % of that would be only 14.05 px. A
        // match with the 54-px twin therefore needs the percentage to become 54 px first, and only
        // then be multiplied by the scale of about 0.26.
        const QSize preview(1000, 562); // 3840x2160 at the preview's scale
        const double scale = 1000.0 / 3840.0;
        QCOMPARE(testutil::to_qimage(
                     *processor::render_overlay_block(OverlayKind::FreeText, p, preview, scale)),
                 testutil::to_qimage(*processor::render_overlay_block(OverlayKind::FreeText, twin,
                                                                      preview, scale)));
    }

    void margin_and_spacing_percent_match_their_pixel_twins() {
        // Shorter side 800: 5 % is 40 px, 12.5 % is 100 px.
        OverlayParams percent, pixels;
        LayerParams t = text_layer();
        t.font_size = 30;
        t.margin_percent = 5.0;
        percent[OverlayKind::TextWatermark] = t;
        // Without the reset, the pixel copy would still carry the 5 % from the layer it was copied
        // from. Clearing it leaves only the 40-px margin.
        t.margin_percent.reset();
        t.margin = 40;
        pixels[OverlayKind::TextWatermark] = t;
        GeometryMap a, b;
        // With a GeometryMap pointer passed in, the run also reports where each layer landed. The
        // test compares those boxes and not the pixels.
        processor::process_image(blank(1000, 800), percent, 1.0, {}, &a);
        processor::process_image(blank(1000, 800), pixels, 1.0, {}, &b);
        const LayerGeometry& g = a.at(OverlayKind::TextWatermark);
        // The right edge of the box, cx + w/2, sits 40 px inside the 1000-px edge. 40 px is 5 % of
        // the shorter side, 800, and not of the width.
        QCOMPARE(g.cx + g.w / 2.0, 1000.0 - 40);
        QCOMPARE(g.cx, b.at(OverlayKind::TextWatermark).cx);
        QCOMPARE(g.cy, b.at(OverlayKind::TextWatermark).cy);

        LayerParams tiled = text_layer();
        tiled.tile = true;
        tiled.font_size = 20;
        tiled.tile_spacing_percent = 12.5;
        LayerParams tiled_px = tiled;
        tiled_px.tile_spacing_percent.reset();
        tiled_px.tile_spacing = 100;
        // The tiled run has no geometry to compare, so the whole rendered images are compared
        // instead. 12.5 % of 800 must give the same tile grid as 100 px.
        QCOMPARE(testutil::to_qimage(processor::process_image(
                     blank(1000, 800), {{OverlayKind::TextWatermark, tiled}})),
                 testutil::to_qimage(processor::process_image(
                     blank(1000, 800), {{OverlayKind::TextWatermark, tiled_px}})));
    }

    void scale_basis_data() {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<int>("width");
        // Each expected width is a tenth of the basis side. That is 400 / 10 = 40 on the width
        // basis, and 200 / 10 = 20 on the shorter side, whether that side is the height or the
        // width.
        QTest::newRow("landscape, width") << QSize(400, 200) << "width" << 40;
        QTest::newRow("landscape, shorter side") << QSize(400, 200) << "shorter_side" << 20;
        QTest::newRow("portrait, shorter side") << QSize(200, 400) << "shorter_side" << 20;
    }

    void scale_basis() {
        QFETCH(QSize, photo);
        QFETCH(QString, basis);
        QFETCH(int, width);
        QTemporaryDir dir;
        // The logo is 100x50, so a scaled copy keeps a 2:1 ratio. That is why the height is
        // checked as width / 2.
        const QString logo = testutil::save_png(testutil::solid(100, 50, Qt::red),
                                                dir.filePath(QStringLiteral("logo.png")));
        LayerParams p = testutil::image_layer(logo, 10);
        p.scale_basis = basis;
        GeometryMap geometry;
        processor::process_image(blank(photo.width(), photo.height()),
                                 {{OverlayKind::ImageWatermark, p}}, 1.0, {}, &geometry);
        QCOMPARE(geometry.at(OverlayKind::ImageWatermark).w, width);
        QCOMPARE(geometry.at(OverlayKind::ImageWatermark).h, width / 2);
    }

    void parameter_files_read_the_keys() {
        const QJsonObject json = parse(R"({
            "text_watermark": {"font_size_percent": 3.5, "tile_spacing_percent": 10,
                               "margin_percent": 0},
            "image_watermark": {"scale_basis": "shorter_side", "margin_percent": 2.25}})");
        const OverlayParams params = params_json::params_from_json(json);
        QCOMPARE(params.at(OverlayKind::TextWatermark).font_size_percent, std::optional(3.5));
        // A margin of zero is read as a set value of 0.0 and is not dropped as empty.
        QCOMPARE(params.at(OverlayKind::TextWatermark).margin_percent, std::optional(0.0));
        QCOMPARE(params.at(OverlayKind::ImageWatermark).scale_basis,
                 std::optional<QString>("shorter_side"));
        // Writing the parsed values back must give exactly the input object. Every key read is
        // therefore written again, including the zero margin.
        QCOMPARE(params_json::params_to_json(params), json);
    }

    void parameter_files_refuse_bad_values_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // The rows pin the bounds: a font size from 0.1 to 50 and a margin from 0 to 50. A numeric
        // string is refused, not coerced. A basis other than the two named ones is refused. A key
        // close to a known name is reported as unknown, not mapped to that name. Each message
        // starts with "layer.key".
        QTest::newRow("font below")
            << QByteArray(R"({"free_text": {"font_size_percent": 0}})")
            << "free_text.font_size_percent: expected a number from 0.1 to 50";
        QTest::newRow("margin above")
            << QByteArray(R"({"text_watermark": {"margin_percent": 51}})")
            << "text_watermark.margin_percent: expected a number from 0 to 50";
        QTest::newRow("spacing as text")
            << QByteArray(R"({"text_watermark": {"tile_spacing_percent": "5"}})")
            << "text_watermark.tile_spacing_percent: expected a number";
        QTest::newRow("basis") << QByteArray(R"({"sticker": {"scale_basis": "height"}})")
                               << R"(sticker.scale_basis: expected "width" or "shorter_side")";
        QTest::newRow("unknown key stays unknown")
            << QByteArray(R"({"sticker": {"scale_percentage": 5}})")
            << "sticker.scale_percentage: unknown key";
    }

    void parameter_files_refuse_bad_values() {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            params_json::params_from_json(QJsonDocument::fromJson(json).object());
            // Reaching this line means no ParamsError was thrown, and that fails the row.
            QFAIL("no error");
        } catch (const params_json::ParamsError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    // A preset brings a percentage into its range like any other value and keeps its fraction.
    void presets_clamp_percentages() {
        const preset::Preset p = preset::from_json(parse(R"({"layers": {
            "text_watermark": {"font_size_percent": 80, "margin_percent": 1.25},
            "sticker": {"scale_basis": "shorter_side"}}})"));
        // The 80 is brought down to the upper bound of 50. The 1.25 margin is kept with its
        // fraction, not rounded to a whole number.
        QCOMPARE(p.layers.at(OverlayKind::TextWatermark).font_size_percent, std::optional(50.0));
        QCOMPARE(p.layers.at(OverlayKind::TextWatermark).margin_percent, std::optional(1.25));
        QCOMPARE(p.layers.at(OverlayKind::Sticker).scale_basis,
                 std::optional<QString>("shorter_side"));
        // Only the clamped font size is recorded as an adjustment, under its full dotted path. The
        // in-range margin and the sticker's basis add none.
        QCOMPARE(p.adjustments.size(), size_t(1));
        QCOMPARE(p.adjustments[0].field, "layers.text_watermark.font_size_percent");
    }
};

TESSARIN_TEST_MAIN(TestRelativeSizes)
#include "tst_relative_sizes.moc"
