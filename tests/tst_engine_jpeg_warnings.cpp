// SPDX-License-Identifier: MIT
// JPEG files that libjpeg warns about: harmless oddities decode to the complete picture, missing
// or damaged pixels fail the job and leave no file behind.
#include "imageio/image_io.h"
#include "model/output_options.h"
#include "testutil.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"
#include "testutil_job.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace testutil;

namespace {

// Selects the encoder settings in make_jpeg; warnings_data stores it as an int column so
// warnings() can rebuild the undamaged picture of the same kind for comparison.
enum class Kind { Baseline, Progressive, Restarts };

// A picture with detail everywhere, so that every part of the scan data matters.
QByteArray make_jpeg(Kind kind) {
    QImage image(96, 64, QImage::Format_RGBA8888);
    // The noise starts from a fixed seed, so every call yields the same pixels and the clean
    // reference built in warnings() shows the same picture the damaged bytes were made from.
    quint32 noise = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // A linear congruential step in quint32, so it wraps modulo 2^32; the top four bits
            // (noise >> 28, 0..15) jitter red, which stays within 0..205 for x up to 95.
            noise = noise * 1103515245 + 12345;
            image.setPixelColor(x, y, QColor(x * 2 + int(noise >> 28), y * 3, (x * y) % 256, 255));
        }
    // Quality 90 for every kind; "interlace" gives progressive output and restart_interval 1 puts
    // restart markers into the scan, so the restart rows in warnings_data find FFD2 and FFD3.
    auto* options = vips::VImage::option()->set("Q", 90);
    if (kind == Kind::Progressive) options->set("interlace", true);
    if (kind == Kind::Restarts) options->set("restart_interval", 1);
    // extract_band keeps the first three bands, so alpha is dropped before the JPEG encoder sees
    // the picture.
    return testutil::jpeg_bytes(
        from_qimage(image).extract_band(0, vips::VImage::option()->set("n", 3)), options);
}

// Finds the two-byte marker, its first occurrence by default or its last with `last`; a missing
// marker stops the whole run with qFatal instead of letting a row cut or insert at index -1.
qsizetype marker_at(const QByteArray& jpeg, const char* marker, bool last = false) {
    const QByteArray m(marker, 2);
    const qsizetype at = last ? jpeg.lastIndexOf(m) : jpeg.indexOf(m);
    if (at < 0) qFatal("marker missing in the fixture");
    return at;
}

// `jpeg` arrives by value, so the insertion changes a copy and the shared base array stays intact
// for later rows.
QByteArray insert_before(QByteArray jpeg, const char* marker, const QByteArray& bytes,
                         bool last = false) {
    return jpeg.insert(marker_at(jpeg, marker, last), bytes);
}

// Drops the final two bytes; rows apply it to the encoder's output, whose last two bytes are the
// end marker.
QByteArray without_end(const QByteArray& jpeg) {
    return jpeg.left(jpeg.size() - 2);
}

} // namespace

class TestEngineJpegWarnings : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // Aborts the run if the file cannot be opened or is written short, since every later check
    // would otherwise read a wrong file.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = _dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void warnings_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");

        const QByteArray base = make_jpeg(Kind::Baseline);
        const QByteArray prog = make_jpeg(Kind::Progressive);
        const QByteArray rst = make_jpeg(Kind::Restarts);
        const auto b = int(Kind::Baseline), p = int(Kind::Progressive), r = int(Kind::Restarts);

        QTest::newRow("stray bytes before a table")
            << b << insert_before(base, "\xFF\xDB", QByteArray(2, '\0')) << true;
        // With last = true the bytes go before the final FFD9 pair, which is the file's end
        // marker.
        QTest::newRow("stray bytes before the end marker")
            << b << insert_before(base, "\xFF\xD9", "\x12\x34", true) << true;
        QTest::newRow("stray bytes between progressive scans")
            << p << insert_before(prog, "\xFF\xDA", "\x01\x02\x03", true) << true;
        QTest::newRow("unknown JFIF revision")
            << b
            << QByteArray(base).insert(
                   2, QByteArray("\xFF\xE0\x00\x10JFIF\0\x03\x01\0\0\x01\0\x01\0\0", 18))
            << true;
        QTest::newRow("unknown marker in the header")
            << b << insert_before(base, "\xFF\xDB", QByteArray("\xFF\xF7\x00\x04\xAB\xCD", 6))
            << true;
        QTest::newRow("malformed EXIF segment") << b
                                                << insert_before(base, "\xFF\xDB",
                                                                 QByteArray("\xFF\xE1\x00\x0C"
                                                                            "Exif\0\0MM\x7F\x7F",
                                                                            14))
                                                << true;
        // The rows above leave the scan data whole, so they must decode to exactly the clean
        // picture.
        QTest::newRow("complete, no end marker") << b << without_end(base) << true;
        QTest::newRow("complete progressive, no end marker") << p << without_end(prog) << true;

        // Keeps the first 60 % of the bytes, e.g. 6000 of 10000; from here on every row must fail
        // and leave no output.
        QTest::newRow("ends inside the scan") << b << base.left(base.size() * 6 / 10) << false;
        QTest::newRow("scan stops at a marker")
            << b << base.left(base.size() * 6 / 10) + "\xFF\xD9" << false;
        // Cuts right before the last scan marker, so the final progressive scan is missing
        // entirely.
        QTest::newRow("progressive, ends between scans")
            << p << prog.left(marker_at(prog, "\xFF\xDA", true)) << false;
        QTest::newRow("progressive, last scan stops at a marker")
            << p << prog.left(marker_at(prog, "\xFF\xDA", true) + 40) + "\xFF\xD9" << false;
        QByteArray resync = rst;
        // Changes only the second byte of the first FFD2 pair, so the restart sequence jumps
        // ahead.
        resync[marker_at(rst, "\xFF\xD2") + 1] = char(0xD6); // RST2 replaced by RST6
        QTest::newRow("restart marker out of order") << r << resync << false;
        QByteArray lost = rst;
        // Removes the first FFD3 pair, so one restart marker in the sequence is absent.
        lost.remove(marker_at(rst, "\xFF\xD3"), 2);
        QTest::newRow("restart marker lost") << r << lost << false;
        QByteArray garbled = base;
        // Overwrites 200 bytes starting 20 past the last scan marker, the only one in this
        // baseline file; the file must extend beyond scan + 200.
        const qsizetype scan = marker_at(base, "\xFF\xDA", true) + 20;
        for (qsizetype i = scan; i < scan + 200; ++i)
            garbled[i] = char(0xA5);
        QTest::newRow("scan data garbled") << b << garbled << false;
    }
    void warnings() {
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        // Spaces become underscores so each row gets its own input file and output directory.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        const QString path = write(name + ".jpg", bytes);
        const QString out_dir = _dir.filePath("out_" + name);
        QVERIFY(QDir().mkpath(out_dir));

        const JobOutcome result = testutil::run_one(
            path, {}, {out_dir, output_options::NAMING_SUFFIX, output_options::FORMAT_PNG, 90, output_options::DUP_RENAME});
        // Hidden files count too, so a leftover temporary file would fail the empty-directory
        // check.
        const QStringList written =
            QDir(out_dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        // The written status must match the row exactly; on mismatch the job's detail text is
        // printed.
        QVERIFY2((result.status == JobStatus::Written) == accepted, qPrintable(result.detail));
        if (!accepted) {
            QVERIFY2(written.isEmpty(), qPrintable(written.join(", ")));
            return;
        }
        QCOMPARE(written, QStringList{name + "_processed.png"});
        // The picture is the complete one.
        const QString clean =
            write(QStringLiteral("clean_%1.jpg").arg(kind), make_jpeg(static_cast<Kind>(kind)));
        // Pixels are compared, not bytes, so inserted segments or a missing end marker may differ
        // while the picture may not.
        QCOMPARE(to_qimage(image_io::decode_image(path)), to_qimage(image_io::decode_image(clean)));
    }
};

TESSARIN_TEST_MAIN(TestEngineJpegWarnings)
#include "tst_engine_jpeg_warnings.moc"
