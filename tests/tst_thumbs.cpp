// SPDX-License-Identifier: MIT
#include "engine/resample.h"
#include "imageio/image_io.h"
#include "imageio/vips_glue.h"
#include "preview/thumbs.h"
#include "testutil.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

using vips::VImage;

namespace {

VImage decode_png(const QByteArray& png) {
    return VImage::new_from_buffer(png.constData(), size_t(png.size()), "");
}

VImage rgb(const VImage& image) {
    return image.extract_band(0, VImage::option()->set("n", 3));
}

// Gradients, noise, fine lines and text: detail that a reduced decode would blur or alias.
QImage detailed_photo(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, QColor(30, 90, 200));
    sky.setColorAt(1, QColor(240, 180, 60));
    QPainter p(&image);
    p.fillRect(image.rect(), sky);
    // The fixed seed draws the same 4000 lines on every run, so the PSNR measured in
    // reduced_decode_matches_full can be repeated.
    QRandomGenerator rng(7);
    for (int i = 0; i < 4000; ++i) {
        // Setting the top byte, the alpha of a QRgb, makes every random line opaque whatever
        // colour the generator gives.
        p.setPen(QColor::fromRgb(rng.generate() | 0xff000000));
        p.drawLine(rng.bounded(w), rng.bounded(h), rng.bounded(w), rng.bounded(h));
    }
    // One-pixel white columns two pixels apart over the left third form a pattern that aliases if
    // a decode drops detail.
    for (int x = 0; x < w / 3; x += 2)
        p.fillRect(x, h / 2, 1, h / 4, Qt::white);
    p.setFont(QFont("DejaVu Sans", h / 12));
    p.drawText(image.rect(), Qt::AlignCenter, "Thumbnail 0123");
    p.end();
    return image;
}

} // namespace

class TestThumbs : public QObject {
    Q_OBJECT

private slots:
    // Every test writes its fixtures into _dir, so a temporary directory that could not be made
    // fails the run before any test starts.
    void initTestCase() { QVERIFY(_dir.isValid()); }

    // The rows pin fit_size with a square of 88. The longer side becomes 88 and the other is
    // scaled and rounded to a whole pixel, never below one. An image already inside the square
    // keeps its size.
    void fit_size_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("landscape 2:1") << QSize(1000, 500) << QSize(88, 44);
        QTest::newRow("portrait 1:2") << QSize(500, 1000) << QSize(44, 88);
        // Scaling 100 down to 88 scales 80 to 70.4, which rounds down to 70.
        QTest::newRow("portrait 70.4 goes down") << QSize(80, 100) << QSize(70, 88);
        // 10 * 88 / 1000 is 0.88, which still gives one row.
        QTest::newRow("sliver keeps one row") << QSize(1000, 10) << QSize(88, 1);
        QTest::newRow("sliver keeps one column") << QSize(10, 1000) << QSize(1, 88);
        QTest::newRow("small stays") << QSize(40, 30) << QSize(40, 30);
        QTest::newRow("exactly the square") << QSize(88, 88) << QSize(88, 88);
        QTest::newRow("one over, square") << QSize(89, 89) << QSize(88, 88);
        // Only the width is over 88. The height becomes 10 * 88 / 89, about 9.89, which rounds
        // back to 10.
        QTest::newRow("fits one way only") << QSize(89, 10) << QSize(88, 10);
        // 1.5 rows: 88/2 is closer to 176/3 than 88/1, although both are half a row away.
        QTest::newRow("landscape half goes to the closer ratio") << QSize(176, 3) << QSize(88, 2);
        // 1.5 columns: 1/88 and 2/88 are equally far from 3/176; the floor wins.
        QTest::newRow("portrait tie goes down") << QSize(3, 176) << QSize(1, 88);
        // 3172 * 88 / 5640 is about 49.49, so the height is 49.
        QTest::newRow("photo 16:9") << QSize(5640, 3172) << QSize(88, 49);
    }
    void fit_size() {
        QFETCH(QSize, image);
        QFETCH(QSize, expected);
        QCOMPARE(thumbs::fit_size(image, thumbs::THUMB_SIZE), expected);
    }

    // JPEG rows go through the reduced decode, the others are decoded whole.
    void pair_sizes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("expected");
        // The expected sizes are the fit_size rows above, so each decode path must land on the
        // size fit_size gives.
        QTest::newRow("png 1000x500") << "a.png" << QSize(1000, 500) << QSize(88, 44);
        QTest::newRow("jpeg 500x1000") << "b.jpg" << QSize(500, 1000) << QSize(44, 88);
        QTest::newRow("jpeg 1000x10") << "c.jpg" << QSize(1000, 10) << QSize(88, 1);
        QTest::newRow("webp 80x100") << "d.webp" << QSize(80, 100) << QSize(70, 88);
        QTest::newRow("bmp 40x30 not enlarged") << "e.bmp" << QSize(40, 30) << QSize(40, 30);
    }
    void pair_sizes() {
        QFETCH(QString, name);
        QFETCH(QSize, image);
        QFETCH(QSize, expected);
        const QString path = _dir.filePath(name);
        QVERIFY(testutil::write_fixture(path, image.width(), image.height()));
        const std::optional<thumbs::ThumbPair> pair = thumbs::make_thumbs(path);
        QVERIFY(pair);
        // Both images of the pair are checked alike: the PNG signature, the fitted size, and three
        // 8-bit bands.
        for (const QByteArray& png : {pair->sharp, pair->blurred}) {
            QVERIFY(png.startsWith("\x89PNG"));
            const VImage decoded = decode_png(png);
            QCOMPARE(QSize(decoded.width(), decoded.height()), expected);
            QCOMPARE(decoded.bands(), 3);
            QCOMPARE(decoded.format(), VIPS_FORMAT_UCHAR);
        }
    }

    // Transparent pixels keep their stored colour: the alpha band is dropped, not composited.
    void alpha_is_dropped() {
        const QString path = _dir.filePath("alpha.png");
        // The colour is fully transparent. 200x100 becomes 88x44, so the point (40, 20) lies
        // inside the thumbnail.
        QVERIFY(testutil::write_fixture(path, 200, 100, QColor(200, 40, 10, 0)));
        const std::optional<thumbs::ThumbPair> pair = thumbs::make_thumbs(path);
        QVERIFY(pair);
        const VImage sharp = decode_png(pair->sharp);
        QCOMPARE(sharp.bands(), 3);
        QCOMPARE(sharp.getpoint(40, 20), (std::vector<double>{200, 40, 10}));
    }

    // A uniform picture shows the brightness factor alone: 200 * 0.62 = 124.
    void blurred_is_darkened() {
        const QString path = _dir.filePath("grey.png");
        // 300x300 becomes 88x88, and (44, 44) is its centre, far from any border the blur could
        // affect.
        QVERIFY(testutil::write_fixture(path, 300, 300, QColor(200, 200, 200)));
        const std::optional<thumbs::ThumbPair> pair = thumbs::make_thumbs(path);
        QVERIFY(pair);
        QCOMPARE(decode_png(pair->sharp).getpoint(44, 44), (std::vector<double>{200, 200, 200}));
        QCOMPARE(decode_png(pair->blurred).getpoint(44, 44), (std::vector<double>{124, 124, 124}));
    }

    void blur_softens_an_edge() {
        // The image is already 88 square, so it is not rescaled and the black-to-white edge stays
        // at column 44.
        QImage image(88, 88, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter(&image).fillRect(44, 0, 44, 88, Qt::white);
        const QString path = _dir.filePath("edge.png");
        QVERIFY(testutil::write_fixture(path, image));
        const std::optional<thumbs::ThumbPair> pair = thumbs::make_thumbs(path);
        QVERIFY(pair);
        // Three sigma from the edge the blur is near the darkened white; at it, near the middle.
        const VImage blurred = decode_png(pair->blurred);
        // The darkened white is 255 * 0.62, about 158. Column 53 is nine columns right of the
        // edge.
        QVERIFY(std::abs(blurred.getpoint(53, 40)[0] - 158) <= 2);
        // At the edge the blur mixes both sides, about half of 158. The wider tolerance allows for
        // the edge lying between two columns.
        QVERIFY(std::abs(blurred.getpoint(44, 40)[0] - 79) <= 15);
        // Fourteen columns left of the edge, the blurred value must still be exactly black.
        QCOMPARE(blurred.getpoint(30, 40)[0], 0.0);
    }

    void gif_gives_its_first_frame() {
        // The frame is 60x40, inside the square, so the sharp thumbnail keeps that size.
        const std::optional<thumbs::ThumbPair> pair =
            thumbs::make_thumbs(testutil::data_path("thumbs/anim.gif"));
        QVERIFY(pair);
        const VImage sharp = decode_png(pair->sharp);
        QCOMPARE(QSize(sharp.width(), sharp.height()), QSize(60, 40));
        QCOMPARE(sharp.getpoint(30, 20), (std::vector<double>{0xd0, 0x20, 0x20}));
    }

    void failures_give_nothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text named jpg") << "fake.jpg" << QByteArray("just some text\n");
        QTest::newRow("empty file") << "empty.png" << QByteArray();
        QTest::newRow("truncated jpeg") << "cut.jpg" << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF");
        // An empty name skips the write, so the path stays at does-not-exist.png, which nothing
        // creates.
        QTest::newRow("missing file") << "" << QByteArray();
    }
    void failures_give_nothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QString path = _dir.filePath("does-not-exist.png");
        if (!name.isEmpty()) {
            path = _dir.filePath(name);
            // f lives only in this block, so its destructor closes the file and flushes the bytes
            // before make_thumbs reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QVERIFY(!thumbs::make_thumbs(path));
    }

    // The reduced JPEG decode must give the exact size and stay within 35 dB of a full decode
    // followed by the same Lanczos reduction.
    void reduced_decode_matches_full() {
        const QString path = _dir.filePath("photo.jpg");
        QVERIFY(testutil::write_fixture(path, detailed_photo(2400, 1600)));
        const image_io::Reduced reduced = image_io::decode_reduced(path, thumbs::THUMB_SIZE);
        QCOMPARE(reduced.full_size, QSize(2400, 1600));
        QCOMPARE(reduced.image.width(), 300); // 1/8, still over twice the thumbnail

        const VImage full = image_io::decode_image(path);
        // 1600 * 88 / 2400 is about 58.67, which rounds to the 59 checked below.
        const QSize target = thumbs::fit_size(QSize(full.width(), full.height()), 88);
        // The reference takes the full decode through the same resize, and rgb trims it to three
        // bands so psnr compares like with like.
        const VImage reference =
            rgb(resample::resize_to(vips_glue::to_rgba(full), target.width(), target.height()));

        const std::optional<thumbs::ThumbPair> pair = thumbs::make_thumbs(path);
        QVERIFY(pair);
        const VImage sharp = decode_png(pair->sharp);
        QCOMPARE(QSize(sharp.width(), sharp.height()), QSize(88, 59));
        const double db = testutil::psnr(sharp, reference);
        qInfo("PSNR against a full decode: %.1f dB", db);
        // QVERIFY2 reports the measured value when it falls short.
        QVERIFY2(db >= 35, qPrintable(QString::number(db)));
    }

    // The upright picture counts: a landscape JPEG tagged as turned a quarter gives a portrait
    // thumbnail, and the reduced decode reports the upright full size.
    void turned_jpeg_reduced() {
        const QString path = _dir.filePath("turned.jpg");
        // A uniform grey of 90 at 1000x400, cast to 8-bit sRGB as a JPEG writer expects.
        VImage stored = VImage::black(1000, 400, VImage::option()->set("bands", 3)) + 90;
        stored = stored.cast(VIPS_FORMAT_UCHAR)
                     .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        // libvips writes the tag into an EXIF block it is given; oriented.jpg has one.
        const VImage tagged = VImage::new_from_file(
            QFile::encodeName(testutil::data_path("engine/oriented.jpg")).constData());
        size_t exif_size = 0;
        const void* exif = tagged.get_blob("exif-data", &exif_size);
        // The blob comes from tagged, which stays alive until the write below.
        stored.set("exif-data", nullptr, const_cast<void*>(exif), exif_size);
        // With orientation 6 the upright picture is 400 wide and 1000 high, which are the sizes
        // checked below.
        stored.set(VIPS_META_ORIENTATION, 6);
        // With strip set to false, the EXIF block and its orientation stay in the written file.
        stored.write_to_file(QFile::encodeName(path).constData(),
                             VImage::option()->set("strip", false));

        const image_io::Reduced reduced = image_io::decode_reduced(path, thumbs::THUMB_SIZE);
        QCOMPARE(reduced.full_size, QSize(400, 1000));
        // This is a quarter of the upright size. By the expectations of these tests, an eighth
        // would give a long side of 125, under twice 88, while the 2400-wide photo at an eighth
        // still gives 300.
        QCOMPARE(QSize(reduced.image.width(), reduced.image.height()), QSize(100, 250));
        const VImage full = image_io::decode_image(path);
        QCOMPARE(QSize(full.width(), full.height()), QSize(400, 1000));
        const std::optional<thumbs::ThumbPair> pair = thumbs::make_thumbs(path);
        QVERIFY(pair);
        const VImage sharp = decode_png(pair->sharp);
        // 400 * 88 / 1000 is 35.2, which rounds to 35.
        QCOMPARE(QSize(sharp.width(), sharp.height()), QSize(35, 88));
    }

    // A JPEG only a little larger than the square is decoded whole.
    void small_jpeg_is_decoded_whole() {
        const QString path = _dir.filePath("small.jpg");
        QVERIFY(testutil::write_fixture(path, 300, 200));
        // Halving 300 would give 150, under twice 88, so the JPEG is decoded whole. A size of 0
        // also asks for no reduction.
        QCOMPARE(image_io::decode_reduced(path, 88).image.width(), 300);
        QCOMPARE(image_io::decode_reduced(path, 0).image.width(), 300);
    }

private:
    // The directory is shared by every test of the object and removed with it.
    QTemporaryDir _dir;
};

TESSARIN_TEST_MAIN(TestThumbs)
#include "tst_thumbs.moc"
