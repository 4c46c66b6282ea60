// SPDX-License-Identifier: MIT
// Embedded colour profiles: wide-gamut and CMYK pixels come out in sRGB, while sRGB-tagged and
// untagged files are written exactly as before.
#include "imageio/image_io.h"
#include "model/output_options.h"
#include "testutil.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"
#include "testutil_job.h"

#include <QApplication>
#include <QColorSpace>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace testutil;

namespace {

// Saturated and muted colours, a grey ramp and the extremes.
QImage colour_chart() {
    // Twelve patch colours, laid out below as two rows of six 4 x 4 squares.
    const QColor colours[] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {200, 60, 30},
                              {40, 170, 90}, {70, 80, 210}, {230, 200, 40},  {150, 120, 100},
                              {0, 0, 0},     {64, 64, 64},  {128, 128, 128}, {255, 255, 255}};
    QImage image(24, 16, QImage::Format_RGB888);
    // Patch i lands at x = (i % 6) * 4 and y = (i / 6) * 8; for example patch 7, (150, 120, 100),
    // covers x 4 to 7 and rows 8 to 11, so patches fill rows 0 to 3 and 8 to 11.
    for (int i = 0; i < 12; ++i)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                image.setPixelColor((i % 6) * 4 + x, (i / 6) * 8 + y, colours[i]);
    // Rows 4 to 7 get a grey ramp stepping 11 per column, from 0 up to 253 at x = 23; rows 12 to
    // 15 get a gradient from (255, 0, 100) at x = 0 to (94, 115, 100) at x = 23.
    for (int y = 4; y < 8; ++y)
        for (int x = 0; x < 24; ++x) {
            image.setPixelColor(x, y, QColor(x * 11, x * 11, x * 11));
            image.setPixelColor(x, y + 8, QColor(255 - x * 7, x * 5, 100));
        }
    return image;
}


// Builds a libvips image with only the first three bands and, when icc is non-empty, attaches it
// as the embedded profile; an empty icc leaves the image untagged.
vips::VImage with_profile(const QImage& image, const QByteArray& icc) {
    vips::VImage out = from_qimage(image).extract_band(0, vips::VImage::option()->set("n", 3));
    if (!icc.isEmpty())
        out.set(VIPS_META_ICC_NAME, nullptr, const_cast<char*>(icc.constData()),
                size_t(icc.size()));
    return out;
}

} // namespace

class TestEngineColourProfile : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // Runs one job on path into a folder named after the file's base name, so the tagged and plain
    // inputs of one test never collide; returns the written bytes, or an empty array with the
    // job's reason logged when nothing was written.
    QByteArray run_job(const QString& path, const QString& format) {
        const QString out_dir = _dir.filePath("out_" + QFileInfo(path).completeBaseName());
        if (!QDir().mkpath(out_dir)) qFatal("cannot make %s", qPrintable(out_dir));
        const JobOutcome result = testutil::run_one(
            path, {}, {out_dir, output_options::NAMING_SUFFIX, format, 90, output_options::DUP_RENAME});
        if (result.status != JobStatus::Written) qWarning("%s", qPrintable(result.detail));
        return result.status == JobStatus::Written ? read_bytes(result.target) : QByteArray();
    }

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    // Qt's own colour conversion is the reference.
    void wide_gamut_becomes_srgb_data() {
        QTest::addColumn<int>("space");
        QTest::addColumn<QString>("format");
        QTest::newRow("display p3 png") << int(QColorSpace::DisplayP3) << "png";
        QTest::newRow("display p3 tiff") << int(QColorSpace::DisplayP3) << "tif";
        QTest::newRow("adobe rgb png") << int(QColorSpace::AdobeRgb) << "png";
        QTest::newRow("pro photo webp") << int(QColorSpace::ProPhotoRgb) << "webp";
    }
    void wide_gamut_becomes_srgb() {
        QFETCH(int, space);
        QFETCH(QString, format);
        const QColorSpace profile(static_cast<QColorSpace::NamedColorSpace>(space));
        const QString path = _dir.filePath(QStringLiteral("wide%1.%2").arg(space).arg(format));
        // strip false keeps the profile in the saved file, and WebP is saved lossless so that only
        // colour handling, not compression, can move the pixels.
        with_profile(colour_chart(), profile.iccProfile())
            .write_to_file(
                QFile::encodeName(path).constData(),
                vips::VImage::option()->set("strip", false)->set("lossless", format == "webp"));

        // The reference is the same chart tagged with the profile and converted to sRGB by Qt.
        QImage reference = colour_chart();
        reference.setColorSpace(profile);
        reference.convertToColorSpace(QColorSpace::SRgb);
        const QImage decoded = to_qimage(image_io::decode_image(path));
        // max_difference against Qt's conversion may be at most 2 levels.
        QVERIFY2(testutil::max_difference(decoded, reference) <= 2,
                 qPrintable(QString::number(testutil::max_difference(decoded, reference))));
        QVERIFY(testutil::max_difference(decoded, colour_chart()) > 10); // the profile mattered
    }

    // The stored values already are sRGB: nothing may change them, not even by a level.
    void srgb_tagged_is_untouched_data() {
        QTest::addColumn<QByteArray>("icc");
        QTest::addColumn<QString>("format");
        // Qt's own sRGB profile bytes, embedded as they are.
        const QByteArray qt_srgb = QColorSpace(QColorSpace::SRgb).iccProfile();
        QTest::newRow("qt srgb jpeg") << qt_srgb << "jpg";
        QTest::newRow("qt srgb png") << qt_srgb << "png";
        // "srgb" is not profile data: it makes the tagged file get libvips' built-in sRGB profile
        // through the profile save option below.
        QTest::newRow("libvips srgb jpeg") << QByteArray("srgb") << "jpg";
    }
    void srgb_tagged_is_untouched() {
        QFETCH(QByteArray, icc);
        QFETCH(QString, format);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        const QString tagged = _dir.filePath(tag + "_tagged." + format);
        const QString plain = _dir.filePath(tag + "_plain." + format);
        // The untagged chart, written as is for the plain file and, with the profile option, for
        // the libvips-tagged file.
        const vips::VImage chart = with_profile(colour_chart(), {});
        auto* options = vips::VImage::option()->set("strip", false);
        // options is used only for the tagged write; the plain file is written with default
        // options.
        if (icc == "srgb") options->set("profile", "srgb");
        chart.write_to_file(QFile::encodeName(plain).constData());
        (icc == "srgb" ? chart : with_profile(colour_chart(), icc))
            .write_to_file(QFile::encodeName(tagged).constData(), options);
        // Confirms the tagged file really carries a profile, so the comparison below is not
        // between two untagged files.
        QVERIFY(vips::VImage::new_from_file(QFile::encodeName(tagged).constData())
                    .get_typeof(VIPS_META_ICC_NAME));

        // Outputs must be equal byte for byte in both formats, so any conversion, even a rounding
        // step, would fail the test.
        for (const QString& out : {output_options::FORMAT_PNG, output_options::FORMAT_JPEG}) {
            const QByteArray from_tagged = run_job(tagged, out);
            QVERIFY(!from_tagged.isEmpty());
            QCOMPARE(from_tagged, run_job(plain, out));
        }
    }

    // CMYK goes through its own profile when it has one (the round trip from sRGB lands near the
    // start), and through the fixed conversion as before when it has none.
    void cmyk_profile_decides_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("jpeg") << "jpg";
        QTest::newRow("tiff") << "tif";
    }
    void cmyk_profile_decides() {
        QFETCH(QString, format);
        // A 16 x 16 muted gradient from (90, 100, 120) at the top-left to (180, 175, 120) at the
        // bottom-right.
        QImage muted(16, 16, QImage::Format_RGB888);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                muted.setPixelColor(x, y, QColor(90 + x * 6, 100 + y * 5, 120));
        // Converted to CMYK with libvips' built-in CMYK profile; the tagged write below keeps that
        // profile in the file.
        const vips::VImage cmyk = with_profile(muted, {}).icc_export(
            vips::VImage::option()->set("output_profile", "cmyk"));
        const QString tagged = _dir.filePath("cmyk_tagged." + format);
        const QString plain = _dir.filePath("cmyk_plain." + format);
        // Q 100 keeps JPEG loss small; the tagged file keeps its profile, the plain one is
        // stripped.
        cmyk.write_to_file(QFile::encodeName(tagged).constData(),
                           vips::VImage::option()->set("strip", false)->set("Q", 100));
        cmyk.write_to_file(QFile::encodeName(plain).constData(),
                           vips::VImage::option()->set("strip", true)->set("Q", 100));
        const vips::VImage stored =
            vips::VImage::new_from_file(QFile::encodeName(tagged).constData());
        // Checks that the tagged file really stores CMYK with a profile before the decoder is
        // judged on it.
        QCOMPARE(stored.interpretation(), VIPS_INTERPRETATION_CMYK);
        QVERIFY(stored.get_typeof(VIPS_META_ICC_NAME));

        const QImage through_profile = to_qimage(image_io::decode_image(tagged));
        const QImage fixed = to_qimage(image_io::decode_image(plain));
        // Going through the embedded profile, the sRGB to CMYK to sRGB round trip must land within
        // 12 levels of the muted start.
        QVERIFY2(testutil::max_difference(through_profile, muted) <= 12,
                 qPrintable(QString::number(testutil::max_difference(through_profile, muted))));
        // Any difference from the fixed conversion shows the profile path was actually taken.
        QVERIFY(testutil::max_difference(through_profile, fixed) > 0);
        // Without a profile: the fixed CMYK conversion, exactly as before.
        const vips::VImage stripped =
            vips::VImage::new_from_file(QFile::encodeName(plain).constData());
        QVERIFY(!stripped.get_typeof(VIPS_META_ICC_NAME));
        // Decoding the untagged file must give exactly what to_qimage makes of the file as libvips
        // loads it.
        QCOMPARE(fixed, to_qimage(stripped));
    }
};

TESSARIN_TEST_MAIN(TestEngineColourProfile)
#include "tst_engine_colour_profile.moc"
