// SPDX-License-Identifier: MIT
// The window's way into the engine: the reduced preview base, renders with their geometry, the
// block of one layer, and the raw RGBA bytes the window turns into pixmaps.
#include "engine/resample.h"
#include "imageio/image_io.h"
#include "imageio/vips_glue.h"
#include "preview/preview_engine.h"
#include "testutil.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"
#include "testutil_threads.h"

#include <QApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <cstring>

using namespace testutil;
using preview_engine::Picture;

namespace {

// Wraps the picture's RGBA bytes, 4 per pixel with rows width * 4 apart, then copies them. A
// QImage built on an outside buffer does not own it, and the copy keeps its own pixels after the
// Picture is gone.
QImage as_qimage(const Picture& p) {
    return QImage(p.rgba_bytes(), p.width(), p.height(), p.width() * 4, QImage::Format_RGBA8888)
        .copy();
}

// A text layer with the given content in DejaVu at size 40; every render test here uses it.
LayerParams text_layer(const QString& content) {
    LayerParams p;
    p.content = content;
    p.font_path = DEJAVU;
    p.font_size = 40;
    return p;
}

} // namespace

// _dir is one temporary directory shared by all tests, each of which writes its fixture under its
// own file name.
class TestPreviewEngine : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    // The longer side is brought down to 1000, and the other side is scaled by the same ratio and
    // truncated: 1000 x 1000 / 1500 = 666.7 gives 666, and 3172 x 1000 / 5640 = 562.4 gives 562.
    // Sides of 1000 or less are kept, and a side that would truncate to 0 stays at 1.
    void fitted_size_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("landscape 1500x1000") << QSize(1500, 1000) << QSize(1000, 666);
        QTest::newRow("small kept") << QSize(800, 600) << QSize(800, 600);
        QTest::newRow("exactly the side") << QSize(1000, 400) << QSize(1000, 400);
        QTest::newRow("large photo") << QSize(5640, 3172) << QSize(1000, 562);
        QTest::newRow("portrait") << QSize(2000, 3000) << QSize(666, 1000);
        QTest::newRow("thin line keeps one pixel") << QSize(3000, 1) << QSize(1000, 1);
    }
    void fitted_size() {
        QFETCH(QSize, size);
        QFETCH(QSize, fitted);
        QCOMPARE(preview_engine::fitted_size(size, 1000), fitted);
    }

    // Pixels are checked far from the seam, which the reduction puts at x 750 x 1000 / 1500 = 500.
    void base_is_reduced_rgba() {
        // Left half red, right half blue: the reduction keeps the halves apart.
        QImage src = solid(1500, 1000, Qt::red);
        QPainter(&src).fillRect(750, 0, 750, 1000, Qt::blue);
        const Picture base =
            preview_engine::load_base(save_png(src, _dir.filePath("halves.png")), 1000);
        QCOMPARE(base.size(), QSize(1000, 666));
        const QImage img = as_qimage(base);
        QCOMPARE(img.pixelColor(10, 10), QColor(255, 0, 0));
        QCOMPARE(img.pixelColor(990, 600), QColor(0, 0, 255));
    }

    // A large JPEG is decoded at a reduced scale: the base keeps the exact size and stays
    // within 35 dB of a full decode followed by the same reduction.
    void reduced_decode_matches_full() {
        QImage photo(4200, 2400, QImage::Format_RGB32);
        QLinearGradient sky(0, 0, 4200, 2400);
        sky.setColorAt(0, QColor(30, 90, 200));
        sky.setColorAt(1, QColor(240, 180, 60));
        QPainter p(&photo);
        p.fillRect(photo.rect(), sky);
        // A fixed seed makes the 6000 random lines, and so the PSNR, the same on every run.
        QRandomGenerator rng(11);
        for (int i = 0; i < 6000; ++i) {
            // OR-ing in 0xff000000 sets alpha to 255, so every line is opaque.
            p.setPen(QColor::fromRgb(rng.generate() | 0xff000000));
            p.drawLine(rng.bounded(4200), rng.bounded(2400), rng.bounded(4200), rng.bounded(2400));
        }
        p.setFont(QFont("DejaVu Sans", 200));
        p.drawText(photo.rect(), Qt::AlignCenter, "Preview 0123");
        p.end();
        const QString path = _dir.filePath("photo.jpg");
        QVERIFY(write_fixture(path, photo));

        const Picture base = preview_engine::load_base(path, 1000);
        // 2400 x 1000 / 4200 = 571.4, truncated to 571.
        QCOMPARE(base.size(), QSize(1000, 571));
        const vips::VImage full = image_io::decode_image(path);
        // The reference is the full-size decode converted to RGBA, held in memory and reduced with
        // resample::resize_to to exactly 1000 x 571.
        const vips::VImage reference =
            resample::resize_to(vips_glue::to_rgba(full).copy_memory(), 1000, 571);
        const QImage expected = to_qimage(reference), got = as_qimage(base);
        double squared = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x) {
                const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
                // Alpha is left out; only the three colour channels add to the error.
                for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)})
                    squared += d * d;
            }
        // PSNR = 10 log10(255 squared / MSE), where the MSE divides the summed squared error by
        // the 1000 x 571 x 3 channel samples compared.
        const double db = 10 * std::log10(255.0 * 255.0 / (squared / (1000.0 * 571 * 3)));
        qInfo("PSNR against a full decode: %.1f dB", db);
        QVERIFY2(db >= 35, qPrintable(QString::number(db)));
    }

    // The runtime_error thrown for bytes that are not an image must contain the file's name.
    void undecodable_base_names_the_file() {
        const QString path = _dir.filePath("fake.jpg");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an image");
        f.close();
        try {
            preview_engine::load_base(path, 1000);
            QFAIL("a fake JPEG must not decode");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("fake.jpg"), e.what());
        }
    }

    void render_leaves_base_and_reports_geometry() {
        const Picture base = preview_engine::load_base(
            save_png(solid(400, 300, QColor(20, 30, 40)), _dir.filePath("plain.png")), 1000);
        // A copy of the base's bytes taken before rendering, to check that render leaves the base
        // untouched.
        const QByteArray before(reinterpret_cast<const char*>(base.rgba_bytes()),
                                base.width() * base.height() * 4);
        OverlayParams params;
        params[OverlayKind::FreeText] = text_layer("Hello");
        GeometryMap geometry;
        // At scale 0.5 and with no layer left out, the geometry map is filled with the free text's
        // frame.
        const Picture out = preview_engine::render(base, params, 0.5, std::nullopt, &geometry);
        QCOMPARE(out.size(), base.size());
        QVERIFY(geometry.count(OverlayKind::FreeText));
        QVERIFY(std::memcmp(before.constData(), base.rgba_bytes(), before.size()) == 0);
        QVERIFY(as_qimage(out) != as_qimage(base));

        // Skipping the only layer gives the base's pixels back.
        GeometryMap none;
        // Naming FreeText as the kind to leave out draws nothing over the base and reports no
        // geometry.
        const Picture skipped =
            preview_engine::render(base, params, 0.5, OverlayKind::FreeText, &none);
        QVERIFY(none.empty());
        QCOMPARE(as_qimage(skipped), as_qimage(base));
    }

    // The GUI thread's render computes on that thread, never on libvips' shared workers, which
    // a batch may have started at a lower priority: the GUI thread would wait at theirs.
    void render_computes_on_the_calling_thread() {
        QImage src = solid(2400, 1600, QColor(90, 120, 30));
        QPainter(&src).fillRect(0, 0, 1200, 800, Qt::white);
        const QString path = _dir.filePath("calling.jpg");
        QVERIFY(write_fixture(path, src));
        const preview_engine::Base base = preview_engine::load_base_sized(path, 1000);
        // An idle worker that libvips would hand the next pipeline to.
        vips::VImage::black(64, 64).linear(1.0, 3.0).copy_memory();
        // The thread id and run time of each idle libvips worker, taken before the render.
        const std::vector<testutil::ThreadSeen> before =
            testutil::idle_threads_named("libvips worker");
        QVERIFY(!before.empty());
        OverlayParams params;
        params[OverlayKind::FreeText] = text_layer("On this thread");
        params[OverlayKind::FreeText].font_size = 57; // a size no other test has cached
        GeometryMap geometry;
        const Picture out =
            preview_engine::render(base.picture, params, 1000.0 / 2400, std::nullopt, &geometry);
        QVERIFY(preview_engine::render_block(OverlayKind::FreeText, params[OverlayKind::FreeText],
                                             base.picture.size(), 1000.0 / 2400));
        QCOMPARE(out.size(), QSize(1000, 666));
        // Every worker seen before must show the same run time afterwards, so it ran nothing for
        // render or render_block. Workers that appeared since are not checked.
        for (const testutil::ThreadSeen& now : testutil::threads_named("libvips worker"))
            for (const testutil::ThreadSeen& was : before)
                if (was.tid == now.tid) QCOMPARE(now.ran_ns, was.ran_ns);
    }

    // render_block returns a non-empty block for an enabled layer on a 400 x 300 canvas at scale
    // 1, and nothing once enabled is false.
    void block_of_one_layer() {
        const std::optional<Picture> block =
            preview_engine::render_block(OverlayKind::FreeText, text_layer("Hi"), {400, 300}, 1.0);
        QVERIFY(block);
        QVERIFY(block->width() > 0 && block->height() > 0);
        LayerParams off = text_layer("Hi");
        off.enabled = false;
        QVERIFY(!preview_engine::render_block(OverlayKind::FreeText, off, {400, 300}, 1.0));
    }
};

TESSARIN_TEST_MAIN(TestPreviewEngine)
#include "tst_preview_engine.moc"
