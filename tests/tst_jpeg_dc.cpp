// SPDX-License-Identifier: MIT
// A progressive JPEG read at 1/8 without its full-resolution AC scans gives the very pixels of
// the whole file decoded at that scale; anything it cannot vouch for is left to the normal decode.
#include "imageio/colour_profile.h"
#include "imageio/image_io.h"
#include "imageio/jpeg_dc.h"
#include "imageio/vips_glue.h"
#include "testutil.h"
#include "testutil_fixtures.h"

#include <QColorSpace>
#include <QTemporaryDir>
#include <QTest>

using vips::VImage;

namespace {

// A detailed picture, so that dropped AC data would show: stripes, a diagonal pattern and
// bit patterns on the three bands.
VImage detailed(int width, int height, int bands) {
    const VImage xy = VImage::xyz(width, height);
    const VImage x = xy[0], y = xy[1];
    VImage out = ((x * 37 + y * 11) % 256).cast(VIPS_FORMAT_UCHAR);
    if (bands == 3)
        out = VImage::bandjoin({out, ((x * y) % 253).cast(VIPS_FORMAT_UCHAR),
                                ((x ^ y) * 5 % 256).cast(VIPS_FORMAT_UCHAR)})
                  .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    return out;
}

QByteArray progressive(const VImage& image, int quality = 85) {
    return testutil::jpeg_bytes(image, VImage::option()->set("Q", quality)->set("interlace", true));
}

double max_difference(const VImage& a, const VImage& b) {
    return (a.cast(VIPS_FORMAT_INT) - b.cast(VIPS_FORMAT_INT)).abs().max();
}

} // namespace

class TestJpegDc : public QObject {
    Q_OBJECT

private slots:
    void same_pixels_as_the_whole_file_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("bands");
        // The components drawn one pixel per block, whose AC scans are left out.
        QTest::addColumn<QList<int>>("dc_only");
        QTest::newRow("colour 4:2:0") << progressive(detailed(1001, 677, 3)) << 3 << QList<int>{1};
        QTest::newRow("colour 4:4:4")
            << testutil::jpeg_bytes(detailed(640, 480, 3), VImage::option()
                                                               ->set("Q", 85)
                                                               ->set("interlace", true)
                                                               ->set("subsample_mode", "off"))
            << 3 << QList<int>{1, 2, 3};
        QTest::newRow("grey") << progressive(detailed(777, 555, 1)) << 1 << QList<int>{1};
        QTest::newRow("restart markers")
            << testutil::jpeg_bytes(detailed(512, 384, 3), VImage::option()
                                                               ->set("Q", 85)
                                                               ->set("interlace", true)
                                                               ->set("restart_interval", 3))
            << 3 << QList<int>{1};
    }

    void same_pixels_as_the_whole_file() {
        QFETCH(QByteArray, file);
        QFETCH(int, bands);
        QFETCH(QList<int>, dc_only);
        const std::optional<VImage> eighth = jpeg_dc::decode_eighth(file);
        QVERIFY(eighth);
        const VImage whole = VImage::new_from_buffer(file.constData(), size_t(file.size()), "",
                                                     VImage::option()->set("shrink", 8));
        QCOMPARE(eighth->width(), whole.width());
        QCOMPARE(eighth->height(), whole.height());
        QCOMPARE(whole.bands(), bands);
        QCOMPARE(eighth->bands(), bands);
        QCOMPARE(max_difference(*eighth, whole), 0.0);
        // Most of the data was never read.
        const std::optional<QByteArray> kept =
            jpeg_dc::without_ac_scans(file, {dc_only.begin(), dc_only.end()});
        QVERIFY(kept);
        QVERIFY2(kept->size() < file.size() / 2, qPrintable(QString::number(kept->size())));
    }

    // Left to the normal decode, which has its own rules for each.
    void refused_data() {
        QTest::addColumn<QByteArray>("file");
        const VImage picture = detailed(320, 240, 3);
        const QByteArray colour = progressive(picture);
        QTest::newRow("sequential")
            << testutil::jpeg_bytes(picture, VImage::option()->set("Q", 85));
        QTest::newRow("CMYK") << progressive(picture.bandjoin_const({128}).copy(
            VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK)));
        QTest::newRow("cut short") << colour.left(colour.size() * 2 / 3);
        QTest::newRow("first scan cut, end marker kept")
            << colour.left(colour.indexOf("\xFF\xDA") + 40) + QByteArray("\xFF\xD9");
        QTest::newRow("smaller than a block") << progressive(detailed(7, 30, 3));
        QTest::newRow("not a JPEG") << QByteArray("\xFF\xD8\xFF\xD9");
        QTest::newRow("empty") << QByteArray();
    }

    void refused() {
        QFETCH(QByteArray, file);
        QVERIFY(!jpeg_dc::decode_eighth(file));
    }

    // The strip's decode of a large progressive photo: turned and through its profile as the
    // whole file's 1/8 decode would be.
    void reduced_decode_takes_it() {
        QTemporaryDir dir;
        VImage picture = detailed(3000, 2000, 3).copy();
        picture.set(VIPS_META_ORIENTATION, 6);
        const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
        vips_glue::set_blob_copy(picture, VIPS_META_ICC_NAME, icc.constData(), size_t(icc.size()));
        const QByteArray file = progressive(picture);
        const QString path = testutil::write_bytes(dir.filePath("p.jpg"), file);

        const image_io::Reduced reduced = image_io::decode_reduced(path, 88);
        QCOMPARE(reduced.full_size, QSize(2000, 3000));
        const VImage whole =
            colour_profile::to_srgb(VImage::new_from_buffer(file.constData(), size_t(file.size()),
                                                            "", VImage::option()->set("shrink", 8)))
                .autorot();
        QCOMPARE(reduced.image.width(), 250);
        QCOMPARE(reduced.image.height(), 375);
        QCOMPARE(max_difference(reduced.image, whole), 0.0);
    }
};

TESSARIN_TEST_MAIN(TestJpegDc)
#include "tst_jpeg_dc.moc"
