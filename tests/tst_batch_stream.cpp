// SPDX-License-Identifier: MIT
// The batch streams large images from the decoder through the layers into the encoder. What it
// writes must be exactly what compositing the fully decoded image gives, and damaged sources
// must still fail without leaving a file.
#include "batch/job_outcome.h"
#include "batch/output_path.h"
#include "engine/processor.h"
#include "imageio/image_encode.h"
#include "imageio/image_io.h"
#include "model/output_options.h"
#include "testutil.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"
#include "testutil_job.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace output_options;
using namespace output_path;
using vips::VImage;

Q_DECLARE_METATYPE(OverlayParams)

namespace {

// Just above the size that the engine keeps in memory, so that the streamed route is taken.
constexpr int W = 2400, H = 1701;

// A picture with detail everywhere (gradients and noise), optionally with varying alpha.
VImage photo(bool alpha) {
    const VImage xy = VImage::xyz(W, H);
    const VImage x = xy[0], y = xy[1];
    const VImage noise = VImage::gaussnoise(
        W, H, VImage::option()->set("mean", 128.0)->set("sigma", 40.0)->set("seed", 7));
    VImage rgb = (x * (255.0 / W)).bandjoin(y * (255.0 / H)).bandjoin(noise);
    if (alpha) rgb = rgb.bandjoin((x + y) % 256);
    return rgb.cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

LayerParams text(const QString& content, int size, int opacity) {
    LayerParams p;
    p.content = content;
    p.font_path = testutil::DEJAVU;
    p.font_size = size;
    p.opacity = opacity;
    return p;
}

LayerParams custom(LayerParams p, double fx, double fy, double rotation) {
    p.pos_mode = QStringLiteral("custom");
    p.custom_pos = std::make_pair(fx, fy);
    p.rotation = rotation;
    return p;
}

} // namespace

class TestBatchStream : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    QString _logo;

    QString path(const QString& name) const { return _dir.filePath(name); }

    // What the batch wrote before it streamed: the fully decoded source composited in memory.
    QByteArray whole_image_bytes(const QString& source, const OverlayParams& params,
                                 const QString& format) {
        const QString ext = output_extension(source, format);
        const VImage composite = processor::process_image(image_io::decode_image(source), params);
        return image_encode::encode_image(composite, ext, 90);
    }

    // Runs the batch job into a fresh folder; returns what it wrote ("" when nothing).
    QByteArray batch_bytes(const QString& source, const OverlayParams& params,
                           const QString& format, JobOutcome* result = nullptr) {
        const QString out = path(QStringLiteral("out_%1").arg(++_runs));
        if (!QDir().mkpath(out)) qFatal("cannot make %s", qPrintable(out));
        const JobOutcome r =
            testutil::run_one(source, params, {out, NAMING_SUFFIX, format, 90, DUP_RENAME});
        if (result) *result = r;
        const QStringList written = entries(out);
        if (written.size() > 1) qFatal("more than one file written");
        return written.isEmpty() ? QByteArray()
                                 : testutil::read_bytes(QDir(out).filePath(written.first()));
    }
    int _runs = 0;

    void add_workload_rows(const QString& source, const QStringList& formats, bool every = true) {
        const QString logo = _logo;
        const auto with_logo = [&](LayerParams text_layer) {
            LayerParams image = testutil::image_layer(logo, 30);
            image.opacity = 80;
            image.position = QStringLiteral("tl");
            image.margin = 30;
            text_layer.position = QStringLiteral("br");
            text_layer.margin = 30;
            return OverlayParams{{OverlayKind::TextWatermark, text_layer},
                                 {OverlayKind::ImageWatermark, image}};
        };
        LayerParams tiled = text(QStringLiteral("© All Rights Reserved"), 80, 50);
        tiled.tile = true;
        tiled.rotation = 30;
        tiled.tile_spacing = 200;
        LayerParams bottom = text(QStringLiteral("Bottom edge\nline two"), 90, 70);
        bottom.position = QStringLiteral("bc");
        bottom.margin = 0;
        LayerParams free = text(QStringLiteral("Free"), 150, 100);
        free.bold = true;
        free.italic = true;
        const OverlayParams edges{
            {OverlayKind::TextWatermark, bottom},
            // Rotated across many strips, its corners outside on the right.
            {OverlayKind::ImageWatermark, custom(testutil::image_layer(logo, 60), 0.9, 0.37, 33)},
            // Centred outside the image: nothing of it is drawn.
            {OverlayKind::Sticker, custom(testutil::image_layer(logo, 20), 1.4, -0.3, 0)},
            // Over the bottom-left corner, partly outside.
            {OverlayKind::FreeText, custom(free, -0.01, 0.995, 180)}};
        const QString name = QFileInfo(source).fileName();
        for (const QString& format : formats) {
            QTest::addRow("%s placed %s", qPrintable(name), qPrintable(format))
                << source << with_logo(text(QStringLiteral("© All Rights Reserved"), 80, 50))
                << format;
            if (!every) continue;
            QTest::addRow("%s tiled 30 %s", qPrintable(name), qPrintable(format))
                << source << with_logo(tiled) << format;
            QTest::addRow("%s edges %s", qPrintable(name), qPrintable(format))
                << source << edges << format;
        }
        QTest::addRow("%s no layers", qPrintable(name))
            << source << OverlayParams{} << FORMAT_ORIGINAL;
    }

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        QImage logo(300, 120, QImage::Format_RGBA8888);
        for (int y = 0; y < logo.height(); ++y)
            for (int x = 0; x < logo.width(); ++x)
                logo.setPixelColor(x, y, QColor(x % 256, 200, y * 2, (x + y) % 256));
        _logo = testutil::save_png(logo, path("logo.png"));
        const VImage opaque = photo(false), clear = photo(true);
        opaque.write_to_file(path("base.jpg").toUtf8(), VImage::option()->set("Q", 92));
        opaque.write_to_file(path("prog.jpg").toUtf8(),
                             VImage::option()->set("Q", 85)->set("interlace", true));
        clear.write_to_file(path("clear.png").toUtf8());
        clear.write_to_file(path("clear.webp").toUtf8(), VImage::option()->set("Q", 80));
        opaque.write_to_file(
            path("scan.tiff").toUtf8(),
            VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE));
    }

    void same_bytes_as_the_whole_image_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<OverlayParams>("params");
        QTest::addColumn<QString>("format");
        // JPEG and BMP outputs of sources without alpha take the three-band route.
        add_workload_rows(path("base.jpg"), {FORMAT_ORIGINAL, FORMAT_PNG});
        add_workload_rows(path("clear.png"), {FORMAT_JPEG});
        add_workload_rows(path("prog.jpg"), {FORMAT_ORIGINAL}, false);
        add_workload_rows(path("clear.webp"), {FORMAT_ORIGINAL}, false);
        add_workload_rows(path("scan.tiff"), {FORMAT_ORIGINAL}, false);
    }
    void same_bytes_as_the_whole_image() {
        QFETCH(QString, source);
        QFETCH(OverlayParams, params);
        QFETCH(QString, format);
        const QByteArray expected = whole_image_bytes(source, params, format);
        QVERIFY(!expected.isEmpty());
        QVERIFY(batch_bytes(source, params, format) == expected);
    }

    // The real photos the package ships, when they are installed.
    void same_bytes_on_photos() {
        QStringList photos;
        for (const char* dir : {"/usr/share/backgrounds/mate/nature", "/usr/share/backgrounds"})
            for (const QFileInfo& f : QDir(dir).entryInfoList({"*.jpg"}, QDir::Files, QDir::Name))
                if (photos.isEmpty()) photos << f.filePath();
        if (photos.isEmpty()) QSKIP("no photos under /usr/share/backgrounds");
        LayerParams tiled = text(QStringLiteral("© All Rights Reserved"), 80, 50);
        tiled.tile = true;
        tiled.rotation = 30;
        LayerParams logo = testutil::image_layer(_logo, 30);
        logo.position = QStringLiteral("tl");
        const OverlayParams params{{OverlayKind::TextWatermark, tiled},
                                   {OverlayKind::ImageWatermark, logo}};
        for (const QString& photo : photos)
            QVERIFY2(batch_bytes(photo, params, FORMAT_ORIGINAL) ==
                         whole_image_bytes(photo, params, FORMAT_ORIGINAL),
                     qPrintable(photo));
    }

    void damaged_sources_fail_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("damage");
        for (const char* name : {"base.jpg", "prog.jpg", "clear.png", "clear.webp", "scan.tiff"})
            for (const char* damage : {"truncated", "garbled"})
                QTest::addRow("%s %s", damage, name)
                    << path(name) << FORMAT_JPEG << QString(damage);
        for (const char* damage : {"truncated", "garbled"})
            QTest::addRow("%s base.jpg to png", damage)
                << path("base.jpg") << FORMAT_PNG << QString(damage);
    }
    void damaged_sources_fail() {
        QFETCH(QString, source);
        QFETCH(QString, format);
        QFETCH(QString, damage);
        QByteArray bytes = testutil::read_bytes(source);
        if (damage == "truncated") {
            bytes.truncate(bytes.size() * 6 / 10);
        } else {
            // Half way through the data, well past every header; in a WEBP the alpha data, as
            // libwebp cannot tell damaged colour data from intact.
            const qsizetype from = source.endsWith(".webp") ? 40 : bytes.size() / 2;
            for (qsizetype i = from; i < from + 4000; ++i)
                bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        }
        const QString damaged =
            testutil::write_bytes(path(damage + "_" + QFileInfo(source).fileName()), bytes);
        JobOutcome result;
        QCOMPARE(batch_bytes(damaged, {}, format, &result), QByteArray());
        QCOMPARE(result.status, JobStatus::Failed);
        QCOMPARE(result.kind, FailureKind::Decode);
        // JPEG (retried whole) and PNG (always decoded whole) fail as the whole-image decoder
        // says; the others as the streaming decoder finds the damage.
        if (!source.endsWith(".jpg") && !source.endsWith(".png")) {
            QVERIFY2(result.detail.startsWith(damaged + ": "), qPrintable(result.detail));
            return;
        }
        try {
            image_io::decode_image(damaged);
            QFAIL("the whole-image route accepts the file");
        } catch (const image_io::ImageError& e) {
            QCOMPARE(result.detail, QString::fromUtf8(e.what()));
        }
    }

    // A JPEG that libjpeg warns about harmlessly (stray bytes before the end marker, met after
    // the last row) is written with the complete picture.
    void harmless_jpeg_warning_still_writes() {
        QByteArray bytes = testutil::read_bytes(path("base.jpg"));
        bytes.insert(bytes.lastIndexOf("\xFF\xD9"), "\x12\x34");
        const QString odd = testutil::write_bytes(path("odd.jpg"), bytes);
        const QByteArray written = batch_bytes(odd, {}, FORMAT_JPEG);
        QVERIFY(!written.isEmpty());
        QVERIFY(written == batch_bytes(path("base.jpg"), {}, FORMAT_JPEG));
    }
};

TESSARIN_TEST_MAIN(TestBatchStream)
#include "tst_batch_stream.moc"
