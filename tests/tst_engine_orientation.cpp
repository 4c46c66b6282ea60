// SPDX-License-Identifier: MIT
// The EXIF orientation tag: every value gives the upright picture, layers are placed on it as
// the user sees it, and the header size reported for the file is the upright one.
#include "imageio/image_header.h"
#include "imageio/image_io.h"
#include "model/output_options.h"
#include "testutil.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"
#include "testutil_job.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

using namespace testutil;

namespace {

const QColor STICKER(250, 0, 250);

// Every pixel different, so any turn or mirror shows.
QImage upright_picture() {
    QImage image(12, 8, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 20, y * 30, 120 + (x + y) * 5));
    return image;
}

QImage turned_clockwise(const QImage& image) {
    return image.transformed(QTransform().rotate(90));
}

// How a viewer shows stored pixels tagged with `orientation`.
QImage as_shown(const QImage& stored, int orientation) {
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.mirrored(true, true);
    case 4:
        return stored.mirrored(false, true);
    case 5: // transpose
        return turned_clockwise(stored).mirrored(true, false);
    case 6:
        return turned_clockwise(stored);
    case 7: // transverse
        return turned_clockwise(stored).mirrored(false, true);
    case 8:
        return stored.transformed(QTransform().rotate(-90));
    default:
        return stored;
    }
}

// The stored pixels that a viewer shows as `upright` under `orientation`: every transform is
// its own inverse except the two quarter turns, which undo each other.
QImage stored_for(const QImage& upright, int orientation) {
    return as_shown(upright, orientation == 6 ? 8 : orientation == 8 ? 6 : orientation);
}

// A TIFF-structured EXIF block whose first directory holds one entry: `tag` of `type` with one
// value, at `ifd` bytes from the start.
QByteArray tiff_block(bool big, int tag, int type, int value, quint32 ifd = 8) {
    QByteArray out;
    const auto put16 = [&](int v) {
        out.append(char(big ? v >> 8 : v));
        out.append(char(big ? v : v >> 8));
    };
    const auto put32 = [&](quint32 v) {
        if (big) {
            put16(int(v >> 16));
            put16(int(v & 0xFFFF));
        } else {
            put16(int(v & 0xFFFF));
            put16(int(v >> 16));
        }
    };
    out += big ? "MM" : "II";
    put16(42);
    put32(ifd);
    out.resize(qsizetype(std::max<quint32>(ifd, 8)), '\0');
    put16(1);
    put16(tag);
    put16(type);
    put32(1);
    put16(value);
    put16(0);
    put32(0); // no next directory
    return out;
}

// `block` with its first directory offset replaced, e.g. by one that wraps 32-bit arithmetic.
QByteArray with_ifd(QByteArray block, bool big, quint32 ifd) {
    for (int i = 0; i < 4; ++i)
        block[4 + i] = char(ifd >> (big ? 24 - 8 * i : 8 * i));
    return block;
}

QByteArray app1(const QByteArray& payload) {
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

QByteArray exif_segment(const QByteArray& tiff) {
    return app1(QByteArray("Exif\0\0", 6) + tiff);
}

// What the image library itself reads from the file's header.
int library_orientation(const QString& path) {
    try {
        const vips::VImage image = vips::VImage::new_from_file(QFile::encodeName(path).constData());
        if (!image.get_typeof(VIPS_META_ORIENTATION)) return 1;
        const int v = image.get_int(VIPS_META_ORIENTATION);
        return v >= 1 && v <= 8 ? v : 1;
    } catch (const vips::VError&) {
        vips_error_clear();
        return 1;
    }
}

} // namespace

class TestEngineOrientation : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        QVERIFY(write_fixture(_dir.filePath("sticker.png"), 4, 4, STICKER));
    }

    void orientations_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("orientation");
        for (const char* format : {"png", "jpg"})
            for (int v = 1; v <= 8; ++v)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(format).arg(v)))
                    << QString(format) << v;
        QTest::newRow("webp 6") << "webp" << 6;
        QTest::newRow("tif 7") << "tif" << 7;
    }
    void orientations() {
        QFETCH(QString, format);
        QFETCH(int, orientation);
        const QImage upright = upright_picture();
        const bool lossy = format == "jpg";
        const QString path = _dir.filePath(QStringLiteral("o%1.%2").arg(orientation).arg(format));
        vips::VImage stored = from_qimage(stored_for(upright, orientation));
        if (format != "png" && format != "webp")
            stored = stored.extract_band(0, vips::VImage::option()->set("n", 3));
        // libvips writes the tag into an EXIF block it is given; oriented.jpg has one.
        const vips::VImage tagged =
            vips::VImage::new_from_file(QFile::encodeName(data_path("engine/oriented.jpg")));
        size_t exif_size = 0;
        const void* exif = tagged.get_blob("exif-data", &exif_size);
        stored.set("exif-data", nullptr, const_cast<void*>(exif), exif_size);
        stored.set(VIPS_META_ORIENTATION, orientation);
        auto* options = vips::VImage::option()->set("strip", false);
        if (lossy) options->set("Q", 100);
        if (format == "webp") options->set("lossless", true);
        stored.write_to_file(QFile::encodeName(path).constData(), options);

        // The picture comes out upright: exactly the original where the file is lossless,
        // else what the stored pixels show as.
        const vips::VImage raw = vips::VImage::new_from_file(QFile::encodeName(path).constData());
        QCOMPARE(raw.get_int(VIPS_META_ORIENTATION), orientation); // the fixture is tagged
        const QImage expected = lossy ? as_shown(to_qimage(raw), orientation) : upright;
        QCOMPARE(to_qimage(image_io::decode_image(path)), expected);

        QCOMPARE(image_header::upright_size(path, QImageReader(path).size()), upright.size());

        // A bottom-right sticker lands at the visible bottom right.
        LayerParams sticker = image_layer(_dir.filePath("sticker.png"), 25); // 3 x 3
        sticker.position = "br";
        sticker.margin = 0;
        const QString out_dir =
            _dir.filePath(QStringLiteral("out_%1_%2").arg(format).arg(orientation));
        QVERIFY(QDir().mkpath(out_dir));
        const JobOutcome result = testutil::run_one(
            path, {{OverlayKind::Sticker, sticker}},
            {out_dir, output_options::NAMING_SUFFIX, output_options::FORMAT_PNG, 90, output_options::DUP_RENAME});
        QVERIFY2(result.status == JobStatus::Written, qPrintable(result.detail));
        const QImage written = to_qimage(decode_written(result.target));
        QCOMPARE(written.size(), upright.size());
        QImage want = expected;
        for (int y = 5; y < 8; ++y)
            for (int x = 9; x < 12; ++x)
                want.setPixelColor(x, y, STICKER);
        QCOMPARE(written, want);
    }

    // JPEG headers are read without the image library; whatever the EXIF block looks like, the
    // answer is the library's.
    void jpeg_header_read_like_the_library_data() {
        QTest::addColumn<QByteArray>("segments");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("after_frame"); // the segments follow the frame header
        QTest::newRow("little-endian 6")
            << exif_segment(tiff_block(false, 0x0112, 3, 6)) << 6 << false;
        QTest::newRow("big-endian 8") << exif_segment(tiff_block(true, 0x0112, 3, 8)) << 8 << false;
        QTest::newRow("directory further in")
            << exif_segment(tiff_block(false, 0x0112, 3, 5, 40)) << 5 << false;
        QTest::newRow("value 9") << exif_segment(tiff_block(false, 0x0112, 3, 9)) << 1 << false;
        QTest::newRow("no orientation entry")
            << exif_segment(tiff_block(true, 0x010F, 3, 6)) << 1 << false;
        QTest::newRow("after another segment") << app1("http://ns.adobe.com/xap/1.0/\0<x/>") +
                                                      exif_segment(tiff_block(false, 0x0112, 3, 7))
                                               << 7 << false;
        QTest::newRow("stored as a long")
            << exif_segment(tiff_block(false, 0x0112, 4, 6)) << -1 << false;
        QTest::newRow("directory past the block")
            << exif_segment(tiff_block(false, 0x0112, 3, 6).left(12)) << -1 << false;
        QTest::newRow("two blocks") << exif_segment(tiff_block(false, 0x0112, 3, 6)) +
                                           exif_segment(tiff_block(false, 0x0112, 3, 3))
                                    << -1 << false;
        QTest::newRow("not TIFF") << exif_segment("XX\0*\0\0\0\x08") << -1 << false;
        for (const quint32 ifd : {0xFFFFFFF0u, 0xFFFFFFFEu, 0xFFFFFFFFu})
            for (const bool big : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("directory at %1 %2")
                                             .arg(ifd, 0, 16)
                                             .arg(big ? "big" : "little")))
                    << exif_segment(with_ifd(tiff_block(big, 0x0112, 3, 6), big, ifd)) << -1
                    << false;
        // libjpeg reads every segment up to the scan. Found by the JPEG fuzz target comparing
        // with the library.
        QTest::newRow("after the frame header")
            << exif_segment(tiff_block(true, 0x0112, 3, 6)) << 6 << true;
    }

    void jpeg_header_read_like_the_library() {
        QFETCH(QByteArray, segments);
        QFETCH(int, expected); // -1: whatever the library reads
        QFETCH(bool, after_frame);
        const QByteArray plain = read_bytes(data_path("engine/sample.jpg"));
        // Right after the start marker, or after the baseline frame header.
        const qsizetype frame = plain.indexOf("\xFF\xC0");
        const qsizetype at =
            after_frame ? frame + 2 + ((uchar(plain[frame + 2]) << 8) | uchar(plain[frame + 3]))
                        : 2;
        // One file per row: the image library caches what it opened by name.
        const QString path =
            _dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".jpg");
        write_bytes(path, plain.left(at) + segments + plain.mid(at));
        const int library = library_orientation(path);
        if (expected >= 0) QCOMPARE(library, expected);
        QCOMPARE(image_header::orientation(path), library);
    }

    void header_without_tag_keeps_its_size() {
        const QString path = data_path("engine/sample.jpg");
        QCOMPARE(image_header::orientation(path), 1);
        QCOMPARE(image_header::upright_size(path, {64, 48}), QSize(64, 48));
        QCOMPARE(image_header::orientation(data_path("engine/sample.bmp")), 1);
        QCOMPARE(image_header::orientation(_dir.filePath("missing.jpg")), 1);
    }
};

TESSARIN_TEST_MAIN(TestEngineOrientation)
#include "tst_engine_orientation.moc"
