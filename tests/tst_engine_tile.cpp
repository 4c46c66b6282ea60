// SPDX-License-Identifier: MIT
// The tiled text watermark layer: square size, tile steps, paste-with-mask values, the centred
// crop, quarter turns, and the tiled step of the pipeline.
#include "engine/builders.h"
#include "engine/processor.h"
#include "engine/resample.h"
#include "engine/tile_layer.h"
#include "imageio/vips_glue.h"
#include "testutil.h"
#include "testutil_engine.h"

#include <QApplication>
#include <QTest>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

using namespace testutil;
using vips::VImage;

namespace {

// Where the layer pixel X, Y reads the square, for a clockwise quarter turn about the square's
// centre (d - 1) / 2, given the crop's left, top.
QPoint square_source(int turns, int d, int left, int top, int x, int y) {
    const int sx = x + left, sy = y + top, last = d - 1;
    switch (turns) {
    case 1:
        return {sy, last - sx};
    case 2:
        return {last - sx, last - sy};
    case 3:
        return {last - sy, sx};
    default:
        return {sx, sy};
    }
}

// The layer as defined, the slow way: the whole d x d square of pasted tiles, turned with
// Catmull-Rom bicubic on premultiplied colour (transparent outside), then cropped.
QImage reference_layer(QSize canvas, const QImage& block, int spacing, double angle) {
    const int d = int(std::sqrt(double(canvas.width()) * canvas.width() +
                                double(canvas.height()) * canvas.height())) +
                  2;
    std::vector<std::array<double, 4>> square(size_t(d) * d, {0, 0, 0, 0});
    for (int ty = 0; ty < d; ty += block.height() + spacing)
        for (int tx = 0; tx < d; tx += block.width() + spacing)
            for (int y = 0; y < block.height() && ty + y < d; ++y)
                for (int x = 0; x < block.width() && tx + x < d; ++x) {
                    const QColor c = block.pixelColor(x, y);
                    const auto paste = [&](int v) { return (v * c.alpha() + 127) / 255; };
                    const double a = paste(c.alpha());
                    square[size_t(ty + y) * d + tx + x] = {paste(c.red()) * a / 255,
                                                           paste(c.green()) * a / 255,
                                                           paste(c.blue()) * a / 255, a};
                }
    const auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= d || y >= d ? std::array<double, 4>{0, 0, 0, 0}
                                                  : square[size_t(y) * d + x];
    };
    const auto weights = [](double t) {
        return std::array<double, 4>{
            -0.5 * t * t * t + t * t - 0.5 * t, 1.5 * t * t * t - 2.5 * t * t + 1,
            -1.5 * t * t * t + 2 * t * t + 0.5 * t, 0.5 * t * t * t - 0.5 * t * t};
    };
    const double r = angle * M_PI / 180, cs = std::cos(r), sn = std::sin(r), c = (d - 1) / 2.0;
    const int left = d / 2 - canvas.width() / 2, top = d / 2 - canvas.height() / 2;
    QImage out(canvas, QImage::Format_RGBA8888);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            // Turning clockwise by the angle: the source point is the output point turned back.
            const double dx = x + left - c, dy = y + top - c;
            const double u = cs * dx + sn * dy + c, v = -sn * dx + cs * dy + c;
            const int iu = int(std::floor(u)), iv = int(std::floor(v));
            const auto wx = weights(u - iu), wy = weights(v - iv);
            std::array<double, 4> sum{0, 0, 0, 0};
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    for (int k = 0; k < 4; ++k)
                        sum[k] += wy[j] * wx[i] * at(iu - 1 + i, iv - 1 + j)[k];
            const auto byte = [](double v) { return int(std::clamp(v + 0.5, 0.0, 255.0)); };
            const double a = sum[3];
            out.setPixelColor(x, y,
                              a <= 0 ? QColor(0, 0, 0, 0)
                                     : QColor(byte(sum[0] * 255 / a), byte(sum[1] * 255 / a),
                                              byte(sum[2] * 255 / a), byte(a)));
        }
    return out;
}

// Peak signal-to-noise ratio of the colour of two images of one size, in dB.
double psnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888),
                 y = b.convertToFormat(QImage::Format_RGB888);
    double squared = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i) {
            const double d = double(x.constScanLine(row)[i]) - y.constScanLine(row)[i];
            squared += d * d;
        }
    const double mean = squared / (double(x.width()) * x.height() * 3);
    return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

// A smooth photo stand-in: the tiles' edges, not the base, make the difference.
QImage gradient(QSize size) {
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(
                x, y, QColor(40 + 150 * x / size.width(), 60 + 120 * y / size.height(), 110));
    return image;
}

} // namespace

class TestEngineTile : public QObject {
    Q_OBJECT

private slots:
    // An opaque block: the layer's alpha must be exactly the tile grid seen through the crop.
    void tile_grid_and_crop_data() {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("block");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("turns");
        QTest::addColumn<int>("d");
        QTest::addColumn<QPoint>("crop");
        // d = int(721.1) + 2 = 723; crop from 361 - 300, 361 - 200
        QTest::newRow("600x400 steps 300 and 240")
            << QSize(600, 400) << QSize(100, 40) << 200 << 0 << 723 << QPoint(61, 161);
        // d = int(1280.6) + 2 = 1282; crop from 641 - 500, 641 - 400
        QTest::newRow("1000x800 steps 60 and 40")
            << QSize(1000, 800) << QSize(50, 30) << 10 << 0 << 1282 << QPoint(141, 241);
        QTest::newRow("odd 333x71")
            << QSize(333, 71) << QSize(17, 9) << 13 << 0 << 342 << QPoint(5, 136);
        QTest::newRow("quarter turn")
            << QSize(600, 400) << QSize(100, 40) << 200 << 1 << 723 << QPoint(61, 161);
        QTest::newRow("half turn")
            << QSize(600, 400) << QSize(100, 40) << 200 << 2 << 723 << QPoint(61, 161);
        QTest::newRow("three quarters")
            << QSize(333, 71) << QSize(17, 9) << 13 << 3 << 342 << QPoint(5, 136);
    }
    void tile_grid_and_crop() {
        QFETCH(QSize, canvas);
        QFETCH(QSize, block);
        QFETCH(int, spacing);
        QFETCH(int, turns);
        QFETCH(int, d);
        QFETCH(QPoint, crop);
        const VImage tile = from_qimage(solid(block.width(), block.height(), QColor(200, 10, 10)));
        const QImage layer =
            to_qimage(builders::make_tile_layer(canvas, tile, spacing, 90.0 * turns));
        QCOMPARE(layer.size(), canvas);
        const int step_x = block.width() + spacing, step_y = block.height() + spacing;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const QPoint s = square_source(turns, d, crop.x(), crop.y(), x, y);
                const bool inside = s.x() >= 0 && s.y() >= 0 && s.x() < d && s.y() < d;
                const bool covered =
                    inside && s.x() % step_x < block.width() && s.y() % step_y < block.height();
                if (qAlpha(layer.pixel(x, y)) != (covered ? 255 : 0))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
    }

    // Pasted onto the transparent square with its own alpha as mask, each channel, alpha
    // included, becomes round(v * a / 255).
    void paste_with_mask_values_data() {
        QTest::addColumn<QColor>("block");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("opaque kept") << QColor(200, 100, 7, 255) << QColor(200, 100, 7, 255);
        // 200 * 128 / 255 = 100.39, 128 * 128 / 255 = 64.25
        QTest::newRow("half alpha") << QColor(200, 100, 7, 128) << QColor(100, 50, 4, 64);
        // 250 * 200 / 255 = 196.08, 200 * 200 / 255 = 156.86
        QTest::newRow("rounds up") << QColor(250, 3, 0, 200) << QColor(196, 2, 0, 157);
        QTest::newRow("faint vanishes") << QColor(255, 255, 255, 1) << QColor(1, 1, 1, 0);
    }
    void paste_with_mask_values() {
        QFETCH(QColor, block);
        QFETCH(QColor, expected);
        const VImage tile = from_qimage(solid(100, 40, block));
        const QImage layer = to_qimage(builders::make_tile_layer({600, 400}, tile, 200, 0));
        // The square's tile at 300, 240 lands on 300 - 61, 240 - 161 in the layer.
        QCOMPARE(layer.pixelColor(239, 79), expected);
        QCOMPARE(layer.pixelColor(238, 79), QColor(0, 0, 0, 0));
    }

    // Any angle: every pixel as the definition gives it, within one level of rounding.
    void matches_the_square_turned_data() {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<double>("angle");
        QTest::newRow("30 degrees") << QSize(120, 80) << 7 << 30.0;
        QTest::newRow("-137.5 degrees") << QSize(97, 133) << 4 << -137.5;
        QTest::newRow("1 degree, no gap") << QSize(150, 40) << 0 << 1.0;
    }
    void matches_the_square_turned() {
        QFETCH(QSize, canvas);
        QFETCH(int, spacing);
        QFETCH(double, angle);
        QImage block(23, 9, QImage::Format_RGBA8888);
        for (int y = 0; y < block.height(); ++y)
            for (int x = 0; x < block.width(); ++x)
                block.setPixelColor(
                    x, y, QColor(x * 11, 255 - y * 20, (x * y * 7) % 256, (x * 37 + y * 50) % 256));
        const QImage got =
            to_qimage(builders::make_tile_layer(canvas, from_qimage(block), spacing, angle));
        const QImage want = reference_layer(canvas, block, spacing, angle);
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const QColor g = got.pixelColor(x, y), w = want.pixelColor(x, y);
                // Colour is meaningless where nothing is left to see.
                const bool close = qAbs(g.alpha() - w.alpha()) <= 1 &&
                                   (w.alpha() < 8 || (qAbs(g.red() - w.red()) <= 1 &&
                                                      qAbs(g.green() - w.green()) <= 1 &&
                                                      qAbs(g.blue() - w.blue()) <= 1));
                if (!close)
                    QFAIL(qPrintable(QStringLiteral("%1,%2: %3 instead of %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(g.name(QColor::HexArgb), w.name(QColor::HexArgb))));
            }
    }

    void any_angle_keeps_the_canvas_size() {
        const VImage tile = from_qimage(solid(30, 12, Qt::white));
        const VImage layer = builders::make_tile_layer({257, 101}, tile, 10, 30);
        QCOMPARE(QSize(layer.width(), layer.height()), QSize(257, 101));
        QVERIFY(ink_box(to_qimage(layer)) == QRect(0, 0, 257, 101));
    }

    void negative_spacing_is_refused() {
        const VImage tile = from_qimage(solid(30, 12, Qt::white));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 builders::make_tile_layer({100, 100}, tile, -1, 0));
    }

    // The pipeline's tiled step: spacing max(10, int(spacing * scale)), opacity over the whole
    // layer, no geometry entry.
    void tiled_step_data() {
        QTest::addColumn<int>("spacing");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("expected_spacing");
        QTest::addColumn<QSize>("size");
        QTest::newRow("spacing 200") << 200 << 1.0 << 200 << QSize(240, 180);
        QTest::newRow("spacing 5 minimum 10") << 5 << 1.0 << 10 << QSize(240, 180);
        // Over four million pixels the working image is lazy until the tiles need all of it.
        QTest::newRow("large image") << 200 << 1.0 << 200 << QSize(2100, 2000);
    }
    void tiled_step() {
        QFETCH(int, spacing);
        QFETCH(double, scale);
        QFETCH(int, expected_spacing);
        QFETCH(QSize, size);
        LayerParams p;
        p.content = " Tile\n";
        p.font_path = DEJAVU;
        p.font_size = 40;
        p.tile = true;
        p.tile_spacing = spacing;
        p.rotation = 90;
        p.position = "tl"; // ignored when tiled
        const QImage base = solid(size.width(), size.height(), QColor(0, 0, 0));
        GeometryMap geometry;
        const QImage out = to_qimage(processor::process_image(
            from_qimage(base), {{OverlayKind::TextWatermark, p}}, scale, std::nullopt, &geometry));
        QVERIFY(geometry.empty());

        const VImage block = builders::render_text_layer(
            "Tile", DEJAVU, builders::scaled_font_size(40, scale), {255, 255, 255});
        const VImage layer = builders::apply_opacity(
            builders::make_tile_layer(base.size(), block, expected_spacing, 90), 50);
        const QImage expected = to_qimage(processor::process_image(from_qimage(base), {}))
                                    .convertToFormat(QImage::Format_RGBA8888);
        QImage composed = expected;
        const QImage tiles = to_qimage(layer);
        for (int y = 0; y < base.height(); ++y)
            for (int x = 0; x < base.width(); ++x) {
                // Grey c at alpha a over opaque black: c * a / 255, rounded.
                const QColor t = tiles.pixelColor(x, y);
                const int v = (t.red() * t.alpha() + 127) / 255;
                composed.setPixelColor(x, y, QColor(v, v, v));
            }
        QCOMPARE(out, composed);
    }

    // A large layer is drawn in bands of rows (tile_spans); each band holds exactly the rows of
    // the whole layer, at full resolution and on the reduced grid alike.
    void bands_match_the_whole_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("angle");
        QTest::newRow("full, straight") << 1.0 << 0.0;
        QTest::newRow("full, 30 degrees") << 1.0 << 30.0;
        QTest::newRow("reduced, straight") << 0.3 << 0.0;
        QTest::newRow("reduced, -40 degrees") << 0.3 << -40.0;
    }
    void bands_match_the_whole() {
        QFETCH(double, scale);
        QFETCH(double, angle);
        const VImage full = builders::render_text_layer("Tile", DEJAVU, 40, {255, 200, 0});
        const VImage block = builders::render_text_layer(
            "Tile", DEJAVU, builders::scaled_font_size(40, scale), {255, 200, 0});
        const tile_layer::Grid grid{
            10, scale, {full.width(), full.height()}, tile_layer::ink_centre(full)};
        const QSize canvas(300, 200);
        vips_glue::RgbaPixels whole(canvas.width(), canvas.height());
        tile_layer::draw_tiles(whole, block, grid, angle, 60, tile_layer::Mode::Replace);
        QVERIFY(std::any_of(whole.data.get(), whole.data.get() + whole.size(),
                            [](unsigned char v) { return v != 0; }));
        for (int top = 0; top < canvas.height(); top += 70) {
            vips_glue::RgbaPixels band(canvas.width(), std::min(70, canvas.height() - top));
            tile_layer::draw_tiles(band, block, grid, angle, 60, tile_layer::Mode::Replace,
                                   {canvas, top});
            for (int y = 0; y < band.height; ++y)
                QVERIFY2(std::equal(band.pixel(0, y), band.pixel(0, y) + canvas.width() * 4,
                                    whole.pixel(0, top + y)),
                         qPrintable(QStringLiteral("row %1").arg(top + y)));
        }
    }

    // A reduced render (the preview) draws its tiles where the full-size output, reduced to the
    // same size, shows them: on the full-resolution grid scaled, unrounded, each block's ink
    // centre on the full block's; unhinted glyphs; no pasting, which at this size ate most of
    // each stroke. Tiles packed closer leave more of the photo at a text edge, where the two
    // differ most; where int(font size x scale) falls well short of the exact size, the text
    // is that much smaller: 15 px for 16 (tight), 12 px for 12.4 (portrait).
    void reduced_render_matches_the_output_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("side"); // of the reduced copy
        QTest::addColumn<int>("font_size");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("min_db");
        QTest::newRow("30 degrees") << QSize(1880, 1057) << 400 << 80 << 200 << 30.0 << 33.0;
        QTest::newRow("45 degrees") << QSize(1880, 1057) << 400 << 80 << 200 << 45.0 << 33.0;
        QTest::newRow("no turn") << QSize(1880, 1057) << 400 << 80 << 200 << 0.0 << 33.0;
        // A gap of 2 pixels: the taps of one pixel reach two tiles.
        QTest::newRow("no gap, 30 degrees") << QSize(1880, 1057) << 400 << 80 << 10 << 30.0 << 27.0;
        QTest::newRow("tight, -137.5 degrees")
            << QSize(1500, 1100) << 500 << 48 << 50 << -137.5 << 27.5;
        QTest::newRow("portrait, quarter turn")
            << QSize(900, 1600) << 330 << 60 << 120 << 90.0 << 28.0;
    }
    void reduced_render_matches_the_output() {
        QFETCH(QSize, size);
        QFETCH(int, side);
        QFETCH(int, font_size);
        QFETCH(int, spacing);
        QFETCH(double, angle);
        QFETCH(double, min_db);
        LayerParams p;
        p.content = "© Tessarin";
        p.font_path = DEJAVU;
        p.font_size = font_size;
        p.tile = true;
        p.tile_spacing = spacing;
        p.rotation = angle;
        const VImage full = from_qimage(gradient(size));
        const OverlayParams params{{OverlayKind::TextWatermark, p}};
        const double fit = double(side) / std::max(size.width(), size.height());
        const int w = int(size.width() * fit), h = int(size.height() * fit);
        const VImage output = resample::resize_to(processor::process_image(full, params), w, h);
        const VImage preview = processor::process_image(resample::resize_to(full, w, h), params,
                                                        double(w) / size.width());
        const double db = psnr(to_qimage(preview), to_qimage(output));
        qInfo("%.1f dB", db);
        QVERIFY2(db >= min_db, qPrintable(QString::number(db)));
    }
};

TESSARIN_TEST_MAIN(TestEngineTile)
#include "tst_engine_tile.moc"
