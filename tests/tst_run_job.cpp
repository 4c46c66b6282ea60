// SPDX-License-Identifier: MIT
// One batch job: decode, composite, name, encode and save one file.
#include "testutil_fixtures.h"

#include "imageio/vips_include.h"
#include "model/output_options.h"
#include "testutil.h"
#include "testutil_job.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace output_options;
using testutil::run_one;

// Tests run one batch job end to end through testutil::run_one, which takes a source path, overlay
// parameters, output options and a sequence number and returns a JobOutcome holding status,
// target, kind and detail. initTestCase writes the source fixtures once into a shared temporary
// folder. Each test then runs jobs into a fresh temporary folder and checks the outcome, the
// written bytes and what the folder lists afterwards. Most tests are data-driven: a *_data method
// builds rows and its partner fetches them with QFETCH. Declaring FailureKind as a metatype lets
// it serve as a column type in those rows.
Q_DECLARE_METATYPE(FailureKind)

namespace {

// The colour hidden under the transparent half of logo.png.
const QColor HIDDEN(200, 30, 60, 0);

// Fields go in the order out_dir, naming, format, quality, dup. The defaults give suffix naming,
// the source's own format, renaming on duplicates and quality 90.
OutputOptions options(const QString& out_dir, const QString& naming = NAMING_SUFFIX,
                      const QString& format = FORMAT_ORIGINAL, const QString& dup = DUP_RENAME,
                      int quality = 90) {
    return {out_dir, naming, format, quality, dup};
}

// Lists plain files sorted by name, hidden ones included; without QDir::System a link that leads
// nowhere is left out.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// _in holds the fixtures every test reads; QTemporaryDir deletes it when the test object is
// destroyed.
class TestProcessOneFile : public QObject {
    Q_OBJECT
    QTemporaryDir _in;

    // Also builds paths to files never created, such as gone.jpg, which tests use as a missing
    // source.
    QString src(const QString& name) const { return _in.filePath(name); }

private slots:
    // logo.png is 32x16 with its left half (x 0 to 15) fully transparent over HIDDEN and its right
    // half opaque green. art.webp is half-transparent (alpha 128). fake.png has an image name but
    // text bytes.
    void initTestCase() {
        QImage logo(32, 16, QImage::Format_RGBA8888);
        logo.fill(QColor(20, 160, 40));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                logo.setPixelColor(x, y, HIDDEN);
        QVERIFY(testutil::write_fixture(src("logo.png"), logo));
        QVERIFY(testutil::write_fixture(src("photo.JPG"), 40, 30));
        QVERIFY(testutil::write_fixture(src("scan.tiff"), 24, 20));
        QVERIFY(testutil::write_fixture(src("art.webp"), 24, 20, QColor(90, 90, 200, 128)));
        QVERIFY(testutil::write_fixture(src("pic.bmp"), 21, 13));
        QVERIFY(testutil::write_fixture(src("anim.gif"), 16, 16));
        QFile fake(src("fake.png"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("this is not a picture\n");
    }

    // Rows pin the naming rules. photo.JPG becomes photo_processed.jpg in lower case. TIFF and GIF
    // sources under FORMAT_ORIGINAL come out as .jpg. Sequence 7 pads to Image_0007 while 12345
    // stays unpadded. A PNG written from the opaque photo still expects 4 bands. For dc_quant,
    // quality 90 expects 3 and quality 70 expects 10.
    void writes_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("naming");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("seq");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // by the file's bytes
        QTest::addColumn<int>("bands");    // 4: alpha kept
        QTest::addColumn<int>("dc_quant"); // JPEG only, -1 otherwise

        QTest::newRow("photo.JPG suffix")
            << "photo.JPG" << NAMING_SUFFIX << FORMAT_ORIGINAL << 90 << 1 << "photo_processed.jpg"
            << "jpeg" << 3 << 3;
        QTest::newRow("scan.tiff prefix")
            << "scan.tiff" << NAMING_PREFIX << FORMAT_ORIGINAL << 90 << 1 << "new_scan.jpg"
            << "jpeg" << 3 << 3;
        QTest::newRow("logo.png to jpeg drops alpha")
            << "logo.png" << NAMING_SUFFIX << FORMAT_JPEG << 90 << 1 << "logo_processed.jpg"
            << "jpeg" << 3 << 3;
        QTest::newRow("logo.png keeps alpha")
            << "logo.png" << NAMING_SUFFIX << FORMAT_ORIGINAL << 90 << 1 << "logo_processed.png"
            << "png" << 4 << -1;
        QTest::newRow("jpeg at quality 70")
            << "photo.JPG" << NAMING_PREFIX << FORMAT_ORIGINAL << 70 << 1 << "new_photo.jpg"
            << "jpeg" << 3 << 10;
        QTest::newRow("art.webp quality 70 lossy with alpha")
            << "art.webp" << NAMING_SUFFIX << FORMAT_ORIGINAL << 70 << 1 << "art_processed.webp"
            << "webp-lossy" << 4 << -1;
        // Opaque: the encoder stores no alpha.
        QTest::newRow("jpeg to webp at quality 60")
            << "photo.JPG" << NAMING_SUFFIX << FORMAT_WEBP << 60 << 1 << "photo_processed.webp"
            << "webp-lossy" << 3 << -1;
        QTest::newRow("bmp as 24-bit bmp")
            << "pic.bmp" << NAMING_SUFFIX << FORMAT_ORIGINAL << 90 << 1 << "pic_processed.bmp"
            << "bmp" << 3 << -1;
        QTest::newRow("gif sequence 7")
            << "anim.gif" << NAMING_SEQUENCE << FORMAT_ORIGINAL << 90 << 7 << "Image_0007.jpg"
            << "jpeg" << 3 << 3;
        QTest::newRow("sequence 12345 to png")
            << "photo.JPG" << NAMING_SEQUENCE << FORMAT_PNG << 90 << 12345 << "Image_12345.png"
            << "png" << 4 << -1;
    }

    // Each row expects exactly one file with the expected name and a format judged from its bytes,
    // not its extension. It also checks the JPEG DC quantiser, the band count and that the size
    // matches the source's.
    void writes() {
        QFETCH(QString, source);
        QFETCH(QString, naming);
        QFETCH(QString, format);
        QFETCH(int, quality);
        QFETCH(int, seq);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(int, bands);
        QFETCH(int, dc_quant);
        QTemporaryDir out;
        const JobOutcome r =
            run_one(src(source), {}, options(out.path(), naming, format, DUP_RENAME, quality), seq);
        // Checked before the status comparison so that a failure prints the job's own message.
        QVERIFY2(r.status != JobStatus::Failed, qPrintable(r.detail));
        QCOMPARE(r.status, JobStatus::Written);
        QCOMPARE(r.target, out.filePath(name));
        QCOMPARE(entries(out.path()), QStringList{name});

        const QByteArray bytes = testutil::read_bytes(r.target);
        QCOMPARE(testutil::sniff_format(bytes), kind);
        QCOMPARE(testutil::jpeg_dc_quant(bytes), dc_quant);
        const vips::VImage written = testutil::decode_written(r.target);
        // The source goes through the same decoder, so the size comparison does not depend on how
        // the file was written.
        const vips::VImage original = testutil::decode_written(src(source));
        QCOMPARE(written.bands(), bands);
        QCOMPARE(QSize(written.width(), written.height()),
                 QSize(original.width(), original.height()));
        // Nothing but pixels: no EXIF, XMP or ICC block.
        QVERIFY(!written.get_typeof("exif-data") && !written.get_typeof("xmp-data") &&
                !written.get_typeof("icc-profile-data"));
        // Nor a resolution: a PNG holds the chunks of its pixels only.
        if (kind == "png") {
            // Any chunk outside this list, such as a resolution or text chunk, fails the row, and
            // the message lists every chunk found. IEND must come last, so nothing trails the
            // image.
            const QStringList chunks = testutil::png_chunks(bytes);
            const QStringList pixel_chunks = {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"};
            for (const QString& chunk : chunks)
                QVERIFY2(pixel_chunks.contains(chunk), qPrintable(chunks.join(' ')));
            QCOMPARE(chunks.last(), "IEND");
        }
    }

    // Pixel (6, 8) lies in logo.png's transparent half. The JPEG is expected to keep the RGB
    // stored under alpha 0, not replace it, within 6 per band to allow for JPEG loss.
    void jpeg_keeps_colour_under_transparency() {
        QTemporaryDir out;
        const JobOutcome r =
            run_one(src("logo.png"), {}, options(out.path(), NAMING_SUFFIX, FORMAT_JPEG), 1);
        QVERIFY2(r.status != JobStatus::Failed, qPrintable(r.detail));
        const std::vector<double> hidden = testutil::decode_written(r.target).getpoint(6, 8);
        const std::vector<double> expected = {200, 30, 60};
        for (int b = 0; b < 3; ++b)
            QVERIFY2(qAbs(hidden[b] - expected[b]) <= 6,
                     qPrintable(QString("band %1: %2").arg(b).arg(hidden[b])));
    }

    // An existing a_processed.jpg and a_processed_1.jpg in the output folder.
    void duplicates_data() {
        // With photo_processed.jpg and photo_processed_1.jpg taken, rename moves on to _2. Skip
        // writes nothing. Overwrite replaces only the first name and leaves _1 alone.
        QTest::addColumn<QString>("dup");
        QTest::addColumn<QString>("result"); // file name, or "SKIPPED"
        QTest::addColumn<QStringList>("untouched");
        QTest::newRow("rename chain")
            << DUP_RENAME << "photo_processed_2.jpg"
            << QStringList{"photo_processed.jpg", "photo_processed_1.jpg"};
        QTest::newRow("skip writes nothing")
            << DUP_SKIP << "SKIPPED" << QStringList{"photo_processed.jpg", "photo_processed_1.jpg"};
        QTest::newRow("overwrite replaces")
            << DUP_OVERWRITE << "photo_processed.jpg" << QStringList{"photo_processed_1.jpg"};
    }

    // The seeded files hold the bytes "old", so any file meant to stay untouched is checked by its
    // content.
    void duplicates() {
        QFETCH(QString, dup);
        QFETCH(QString, result);
        QFETCH(QStringList, untouched);
        QTemporaryDir out;
        for (const char* name : {"photo_processed.jpg", "photo_processed_1.jpg"}) {
            QFile f(out.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        const JobOutcome r = run_one(src("photo.JPG"), {},
                                     options(out.path(), NAMING_SUFFIX, FORMAT_ORIGINAL, dup), 1);
        QVERIFY2(r.status != JobStatus::Failed, qPrintable(r.detail));
        for (const QString& name : untouched)
            QCOMPARE(testutil::read_bytes(out.filePath(name)), QByteArray("old"));
        if (result == "SKIPPED") {
            QCOMPARE(r.status, JobStatus::Skipped);
            QCOMPARE(entries(out.path()).size(), 2);
            return;
        }
        QCOMPARE(r.target, out.filePath(result));
        QCOMPARE(testutil::sniff_format(testutil::read_bytes(r.target)), "jpeg");
        // Overwrite reuses a name, so the folder keeps 2 files; rename adds a third.
        QCOMPARE(entries(out.path()).size(), dup == DUP_OVERWRITE ? 2 : 3);
    }

    // Without shared claims a job still never writes over its own source.
    void own_source_is_never_written_data() {
        // The source is named Image_0001.jpg and lies in the output folder, so sequence 1 names
        // the target as the source itself. Overwrite then behaves like rename and yields
        // Image_0001_1.jpg, and skip skips.
        QTest::addColumn<QString>("dup");
        QTest::addColumn<QString>("result"); // file name, or "SKIPPED"
        QTest::newRow("overwrite") << DUP_OVERWRITE << "Image_0001_1.jpg";
        QTest::newRow("rename") << DUP_RENAME << "Image_0001_1.jpg";
        QTest::newRow("skip") << DUP_SKIP << "SKIPPED";
    }

    void own_source_is_never_written() {
        QFETCH(QString, dup);
        QFETCH(QString, result);
        QTemporaryDir dir;
        const QString source = dir.filePath("Image_0001.jpg");
        QVERIFY(testutil::write_fixture(source, 24, 16));
        const QByteArray before = testutil::read_bytes(source);
        const JobOutcome r =
            run_one(source, {}, options(dir.path(), NAMING_SEQUENCE, FORMAT_ORIGINAL, dup), 1);
        QVERIFY2(r.status != JobStatus::Failed, qPrintable(r.detail));
        // Mapping a skipped outcome to "SKIPPED" lets one comparison cover both skipped and
        // written rows.
        QCOMPARE(r.status == JobStatus::Skipped ? "SKIPPED" : r.target,
                 result == "SKIPPED" ? "SKIPPED" : dir.filePath(result));
        // In every row the source's bytes must come out unchanged.
        QCOMPARE(testutil::read_bytes(source), before);
    }

    // The name check once said free while the no-replace rename refused, forever.
    void dangling_link_at_the_name_data() {
        // The name is taken by a symlink to "nowhere", which does not exist. Rename must move on
        // to _1, skip must skip, and overwrite replaces the link itself.
        QTest::addColumn<QString>("dup");
        QTest::addColumn<QString>("result"); // file name, or "SKIPPED"
        QTest::newRow("rename") << DUP_RENAME << "photo_processed_1.jpg";
        QTest::newRow("skip") << DUP_SKIP << "SKIPPED";
        QTest::newRow("overwrite replaces the link") << DUP_OVERWRITE << "photo_processed.jpg";
    }

    void dangling_link_at_the_name() {
        QFETCH(QString, dup);
        QFETCH(QString, result);
        QTemporaryDir out;
        QVERIFY(QFile::link(out.filePath("nowhere"), out.filePath("photo_processed.jpg")));
        const JobOutcome r = run_one(src("photo.JPG"), {},
                                     options(out.path(), NAMING_SUFFIX, FORMAT_ORIGINAL, dup), 1);
        QVERIFY2(r.status != JobStatus::Failed, qPrintable(r.detail));
        QCOMPARE(r.status == JobStatus::Skipped ? "SKIPPED" : r.target,
                 result == "SKIPPED" ? "SKIPPED" : out.filePath(result));
        // Only written rows have a target to read.
        if (result != "SKIPPED")
            QCOMPARE(testutil::sniff_format(testutil::read_bytes(r.target)), "jpeg");
    }

    // The step that failed is reported by kind; the message names the cause on one line.
    void failures_data() {
        // out_below_file places the output folder beneath a regular file, so creating it fails
        // with "Not a directory". In each row the message must name the cause: the source path,
        // the font path or the logo path.
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("out_below_file");
        QTest::addColumn<QString>("font"); // a text layer's font, none when empty
        QTest::addColumn<QString>("logo"); // an image watermark's file, none when empty
        QTest::addColumn<FailureKind>("kind");
        QTest::addColumn<QString>("message_part"); // something the message must name
        QTest::newRow("not an image")
            << "fake.png" << false << "" << "" << FailureKind::Decode << "fake.png";
        QTest::newRow("missing source")
            << "gone.jpg" << false << "" << "" << FailureKind::Decode << "gone.jpg";
        QTest::newRow("unwritable output folder")
            << "photo.JPG" << true << "" << "" << FailureKind::Write << "Not a directory";
        // Had the source been opened first, this would be a decoding failure.
        QTest::newRow("unwritable folder, nothing decoded")
            << "gone.jpg" << true << "" << "" << FailureKind::Write << "Not a directory";
        QTest::newRow("missing font") << "photo.JPG" << false << "/nowhere/font.ttf"
                                      << "" << FailureKind::Render << "/nowhere/font.ttf";
        // Checked before the run began, gone by this photo: written without it, the photo
        // would pass for done.
        QTest::newRow("logo gone mid-run") << "photo.JPG" << false << "" << "/nowhere/logo.png"
                                          << FailureKind::Render << "/nowhere/logo.png";
    }

    // Each row runs with the default options into out_dir and must fail with the expected kind, on
    // the given source, with a one-line message.
    void failures() {
        QFETCH(QString, source);
        QFETCH(bool, out_below_file);
        QFETCH(QString, font);
        QFETCH(QString, logo);
        QFETCH(FailureKind, kind);
        QFETCH(QString, message_part);
        QTemporaryDir out;
        QString out_dir = out.path();
        if (out_below_file) {
            QFile blocker(out.filePath("file"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            // Yields a path like <out>/file/sub, which cannot be created while "file" is a regular
            // file.
            out_dir = blocker.fileName() + "/sub";
        }
        // A text layer is given content, a font path and a size; an image layer is given only its
        // file path.
        OverlayParams params;
        if (!font.isEmpty()) {
            LayerParams text;
            text.content = QStringLiteral("© Studio");
            text.font_path = font;
            text.font_size = 12;
            params[OverlayKind::TextWatermark] = text;
        }
        if (!logo.isEmpty()) {
            LayerParams image;
            image.path = logo;
            params[OverlayKind::ImageWatermark] = image;
        }
        const JobOutcome r = run_one(src(source), params, options(out_dir), 1);
        QCOMPARE(r.status, JobStatus::Failed);
        QCOMPARE(r.kind, kind);
        QCOMPARE(r.source, src(source));
        QVERIFY2(r.detail.contains(message_part) && !r.detail.contains('\n'), qPrintable(r.detail));
        // The blocker file is the one entry allowed; a failed job must leave nothing else behind.
        QCOMPARE(entries(out.path()).size(), out_below_file ? 1 : 0);
    }

    // The name is settled before the source is read: a job the policy skips reads nothing
    // (the sources here do not exist, so reading would fail) and leaves no file behind.
    void skipped_unread_data() {
        // planned rows use testutil::run_planned with a target fixed beforehand, the taken name.
        // The other row lets run_one pick the name. Even under rename, a planned target that has
        // since appeared is expected to be skipped.
        QTest::addColumn<bool>("planned");
        QTest::addColumn<QString>("dup");
        QTest::addColumn<bool>("dangling"); // the taken name is a link that leads nowhere
        QTest::newRow("claimed, skip, name taken") << false << DUP_SKIP << false;
        QTest::newRow("planned, rename, target appeared") << true << DUP_RENAME << false;
        QTest::newRow("planned, skip, dangling link at the target") << true << DUP_SKIP << true;
    }

    // gone.jpg does not exist, so any read would turn the outcome into Failed. A Skipped status
    // together with the unchanged listing shows the job neither read the source nor wrote a file.
    void skipped_unread() {
        QFETCH(bool, planned);
        QFETCH(QString, dup);
        QFETCH(bool, dangling);
        QTemporaryDir out;
        const QString taken = out.filePath("gone_processed.jpg");
        if (dangling) {
            QVERIFY(QFile::link(out.filePath("nowhere"), taken));
        } else {
            QFile f(taken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        const OutputOptions opts = options(out.path(), NAMING_SUFFIX, FORMAT_ORIGINAL, dup);
        const JobOutcome r = planned ? testutil::run_planned(src("gone.jpg"), {}, opts, taken)
                                     : run_one(src("gone.jpg"), {}, opts);
        QCOMPARE(r.status, JobStatus::Skipped);
        // System: a link that leads nowhere is listed too.
        QCOMPARE(QDir(out.path())
                     .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"gone_processed.jpg"});
    }
};

// The .moc include that follows supplies the meta-object code for the Q_OBJECT class declared in
// this .cpp file, so it must come after the class.
TESSARIN_TEST_MAIN(TestProcessOneFile)
#include "tst_run_job.moc"
