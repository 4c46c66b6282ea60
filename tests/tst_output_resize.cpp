// SPDX-License-Identifier: MIT
// Output resizing: the option's text form, the sizes it gives, the batch job and the command
// line that use it, and how close a resized output comes to the full-size output reduced.
#include "testutil_fixtures.h"
#include "testutil_job.h"

#include "imageio/image_io.h"
#include "model/resize_spec.h"
#include "testutil.h"
#include "testutil_engine.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using resize_spec::Kind;
using resize_spec::Resize;
using vips::VImage;

namespace {

// Smooth light, hard edges and fine stripes, as a photo has.
QImage photo(int w, int h) {
    // Draws in RGB32 so the saved JPEGs carry no alpha. The diagonal gradient, the antialiased
    // ellipse and the 3 px white strokes give the resizer smooth areas, soft edges and thin lines
    // to reduce.
    QImage image(w, h, QImage::Format_RGB32);
    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, QColor(30, 90, 200));
    sky.setColorAt(1, QColor(240, 180, 60));
    QPainter p(&image);
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(20, 120, 60));
    p.drawEllipse(QRectF(w * 0.1, h * 0.5, w * 0.5, h * 0.4));
    p.setPen(QPen(QColor(250, 250, 250), 3));
    // The stroke count follows the width, one stroke every 40 px, so a 1600 px photo gets 40
    // strokes. Each stroke runs down and to the right by a third of the height.
    for (int x = 0; x < w; x += 40)
        p.drawLine(x, 0, x + h / 3, h / 3);
    return image;
}

// Reads only the header, so a test checks the written dimensions without decoding pixels. An
// unreadable file gives an invalid QSize, and the comparison then fails.
QSize size_of(const QString& path) {
    return QImageReader(path).size();
}

// code stays -1 when the process times out or does not exit normally, so such a run fails any
// check against 0 or 2.
struct Cli {
    int code = -1;
    QString out, err;
};

Cli cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TESSARIN_CLI), args);
    Cli r;
    // Allows two minutes per call. On timeout both output strings stay empty as well.
    if (!p.waitForFinished(120000)) return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TestOutputResize : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

    QString path(const QString& name) const { return _dir.filePath(name); }

    // One layer is sized in pixels (80 px) and one in percent of the photo (3 %), so each resize
    // run covers both ways a layer's size can be given.
    OverlayParams layers() const {
        LayerParams text;
        text.content = QStringLiteral("© All Rights Reserved");
        text.font_path = testutil::DEJAVU;
        text.font_size = 80;
        LayerParams free;
        free.content = QStringLiteral("Lake Garda – Summer");
        free.font_path = testutil::DEJAVU;
        free.font_size_percent = 3.0;
        free.position = QStringLiteral("tc");
        return {{OverlayKind::TextWatermark, text}, {OverlayKind::FreeText, free}};
    }

    // Each call names its own folder under the temporary directory and overwrites duplicates, so
    // rows that share a folder replace earlier files. PNG output keeps a second lossy encode out
    // of the comparisons.
    output_options::OutputOptions options(const QString& out, const QString& resize) const {
        output_options::OutputOptions opts;
        opts.out_dir = path(out);
        opts.naming = output_options::NAMING_SUFFIX;
        opts.format = output_options::FORMAT_PNG;
        opts.dup_policy = output_options::DUP_OVERWRITE;
        // Parsing here means a bad spec throws out of options() before any job starts.
        opts.resize = resize_spec::parse(resize);
        // The folder is created up front because the job writes straight into it.
        QDir().mkpath(opts.out_dir);
        return opts;
    }

private slots:
    // Fixtures: three JPEGs at quality 95 (1600×1200, 2400×1600, 900×1600), a 300×200 WEBP and a
    // 1000×400 PNG. Every later test reads them from the shared temporary directory.
    void initTestCase() {
        QVERIFY(photo(1600, 1200).save(path("landscape.jpg"), "JPEG", 95));
        QVERIFY(photo(2400, 1600).save(path("large.jpg"), "JPEG", 95));
        QVERIFY(photo(900, 1600).save(path("portrait.jpg"), "JPEG", 95));
        QVERIFY(testutil::write_fixture(path("small.webp"), photo(300, 200)));
        QVERIFY(testutil::write_fixture(path("wide.png"), 1000, 400));
    }

    // Edge values are included: width 1 and height 100000 are accepted pixel sizes, and percent
    // takes a fraction.
    void text_form_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("value");
        QTest::newRow("none") << "none" << int(Kind::None) << 0.0;
        QTest::newRow("long") << "long:2048" << int(Kind::Long) << 2048.0;
        QTest::newRow("short") << "short:1080" << int(Kind::Short) << 1080.0;
        QTest::newRow("width") << "width:1" << int(Kind::Width) << 1.0;
        QTest::newRow("height") << "height:100000" << int(Kind::Height) << 100000.0;
        QTest::newRow("percent") << "percent:12.5" << int(Kind::Percent) << 12.5;
    }

    // Besides the parsed fields, to_text must give back the exact input string, so every kind's
    // text form round-trips.
    void text_form() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(double, value);
        const Resize r = resize_spec::parse(text);
        QCOMPARE(int(r.kind), kind);
        QCOMPARE(r.value, value);
        QCOMPARE(resize_spec::to_text(r), text);
    }

    // Refused forms: empty text, a missing or empty number, zero, a fractional pixel count, more
    // than 100000 pixels, and percent 0, above 100 or nan. An unknown or upper-case kind, a value
    // after none and a leading blank are refused too.
    void bad_text_is_refused_data() {
        QTest::addColumn<QString>("text");
        for (const char* bad :
             {"", "long", "long:", "long:0", "long:2048.5", "long:100001", "percent:0",
              "percent:101", "percent:nan", "tall:100", "none:5", "LONG:10", " long:10"})
            QTest::newRow(bad) << QString::fromLatin1(bad);
    }

    void bad_text_is_refused() {
        QFETCH(QString, text);
        // Each refusal must throw ResizeError rather than return a default Resize.
        QVERIFY_THROWS_EXCEPTION(resize_spec::ResizeError, resize_spec::parse(text));
    }

    // The target keeps the aspect ratio and rounds the derived side. For example, 5640×3172 at
    // long 2048 gives 3172×2048/5640 = 1151.8, which becomes 1152.
    void target_sizes_data() {
        QTest::addColumn<QString>("resize");
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("target");
        QTest::newRow("long, landscape") << "long:2048" << QSize(5640, 3172) << QSize(2048, 1152);
        QTest::newRow("long, portrait") << "long:2048" << QSize(2160, 3840) << QSize(1152, 2048);
        QTest::newRow("short, landscape") << "short:1080" << QSize(3840, 2160) << QSize(1920, 1080);
        QTest::newRow("short, portrait") << "short:1080" << QSize(2160, 3840) << QSize(1080, 1920);
        // Width 1000 on 2160×3840 gives 3840×1000/2160 = 1777.8, so the height is 1778.
        QTest::newRow("width, portrait") << "width:1000" << QSize(2160, 3840) << QSize(1000, 1778);
        QTest::newRow("height") << "height:500" << QSize(3000, 2000) << QSize(750, 500);
        // Percent scales both sides, and each is rounded. 3001×0.333 = 999.3 gives 999, and
        // 2000×0.333 gives 666.
        QTest::newRow("percent") << "percent:33.3" << QSize(3001, 2000) << QSize(999, 666);
        // The short side would be 20×100/10000 = 0.2, which rounds to 0; it is held at one pixel
        // instead.
        QTest::newRow("a sliver keeps a pixel") << "long:100" << QSize(10000, 20) << QSize(100, 1);
        // This row and the three after it check that a target at or above the photo's size leaves
        // the size unchanged.
        QTest::newRow("no enlargement") << "long:4000" << QSize(1000, 800) << QSize(1000, 800);
        QTest::newRow("already that size") << "width:1000" << QSize(1000, 800) << QSize(1000, 800);
        QTest::newRow("percent 100") << "percent:100" << QSize(1000, 800) << QSize(1000, 800);
        QTest::newRow("none") << "none" << QSize(1000, 800) << QSize(1000, 800);
    }

    void target_sizes() {
        QFETCH(QString, resize);
        QFETCH(QSize, full);
        QFETCH(QSize, target);
        QCOMPARE(resize_spec::target_size(resize_spec::parse(resize), full), target);
    }

    void job_writes_reduced_sizes_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("resize");
        QTest::addColumn<QSize>("written");
        // Portrait 900×1600 at long 800 gives 900×800/1600 = 450 wide.
        QTest::newRow("portrait JPEG, long") << "portrait.jpg"
                                             << "long:800" << QSize(450, 800);
        // 1600×1200 at width 200 gives 150 high; the row name says the JPEG is reduced while it is
        // decoded.
        QTest::newRow("JPEG shrunk on load") << "landscape.jpg"
                                             << "width:200" << QSize(200, 150);
        QTest::newRow("JPEG, percent") << "landscape.jpg"
                                       << "percent:25" << QSize(400, 300);
        // The PNG's short side is 400, so the width is 1000×100/400 = 250.
        QTest::newRow("PNG, short") << "wide.png"
                                    << "short:100" << QSize(250, 100);
        QTest::newRow("WEBP, height") << "small.webp"
                                      << "height:50" << QSize(75, 50);
        QTest::newRow("never enlarged") << "small.webp"
                                        << "long:2048" << QSize(300, 200);
    }

    // Runs one job through the engine with both layers and checks the size of the file actually
    // written, not only the computed target.
    void job_writes_reduced_sizes() {
        QFETCH(QString, source);
        QFETCH(QString, resize);
        QFETCH(QSize, written);
        const JobOutcome outcome =
            testutil::run_one(path(source), layers(), options(QStringLiteral("sizes"), resize));
        QCOMPARE(outcome.status, JobStatus::Written);
        QCOMPARE(size_of(outcome.target), written);
    }

    // Layers on the reduced photo at its scale look like the full-size output reduced: the photo
    // is the same, the text is drawn at its reduced size (its pixel size truncated, as in the
    // preview) rather than shrunk, which costs a little at its edges.
    void resized_output_matches_full_output_reduced() {
        // Both runs share the source and the layers and differ only in the resize, so any gap
        // between them comes from resizing before the layers are drawn.
        const JobOutcome full =
            testutil::run_one(path("large.jpg"), layers(), options("full", "none"));
        const JobOutcome small =
            testutil::run_one(path("large.jpg"), layers(), options("small", "long:1200"));
        QCOMPARE(full.status, JobStatus::Written);
        QCOMPARE(small.status, JobStatus::Written);
        // 2400×1600 reduced to 1200×800 is exactly what long:1200 gives, so the two images line up
        // pixel for pixel for the PSNR.
        const VImage reference =
            image_io::reduce_to(testutil::decode_written(full.target), QSize(1200, 800));
        const VImage resized = testutil::decode_written(small.target);
        QCOMPARE(resized.width(), 1200);
        const double db = testutil::psnr(resized, reference);
        qInfo("PSNR against the full-size output reduced: %.1f dB", db);
        // 33 dB is the floor. The measured value is logged, and it is printed again on failure.
        QVERIFY2(db >= 33.0, qPrintable(QString::number(db)));
    }

    void command_line_and_plan() {
        const QString params = path("params.json");
        QFile file(params);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A minimal parameter file with one text watermark at 3 % of the photo, in the test font.
        file.write(R"({"text_watermark": {"content": "x", "font_path": ")" +
                   testutil::DEJAVU.toUtf8() + R"(", "font_size_percent": 3}})");
        file.close();
        const QString out = path("cli");
        // short:120 turns portrait 900×1600 into 120×213 (1600×120/900 = 213.3) and landscape
        // 1600×1200 into 160×120. The written names carry the _processed suffix, and --format jpeg
        // sets the extension.
        Cli r = cli({"batch", "--params", params, "--out", out, "--format", "jpeg", "--resize",
                     "short:120", path("portrait.jpg"), path("landscape.jpg")});
        QCOMPARE(r.code, 0);
        QCOMPARE(size_of(out + "/portrait_processed.jpg"), QSize(120, 213));
        QCOMPARE(size_of(out + "/landscape_processed.jpg"), QSize(160, 120));

        r = cli({"batch", "--params", params, "--out", out, "--resize", "long:0",
                 path("portrait.jpg")});
        // Exit code 2 marks a refused option. The message quotes the bad value and starts listing
        // the accepted forms.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("--resize: \"long:0\": expected none, long:N"), qPrintable(r.err));

        // The plan carries the option in its header, only when set, and the shards follow it.
        r = cli({"plan", "--params", params, "--out", path("planned"), "--resize", "percent:10",
                 path("landscape.jpg")});
        QCOMPARE(r.code, 0);
        // The plan is printed on standard output, and its header holds the option as a
        // tab-separated "# resize" line.
        QVERIFY(r.out.contains("\n# resize\tpercent:10\n"));
        const QString plan = testutil::write_bytes(path("plan.tsv"), r.out.toUtf8());
        // The plan alone supplies the output folder and the resize: percent:10 of 1600×1200 is
        // 160×120.
        r = cli({"batch", "--plan", plan});
        QCOMPARE(r.code, 0);
        QCOMPARE(size_of(path("planned/landscape_processed.jpg")), QSize(160, 120));
        // Passing --resize on top of a plan is refused with exit code 2.
        r = cli({"batch", "--plan", plan, "--resize", "long:10"});
        QCOMPARE(r.code, 2);
        r = cli({"plan", "--params", params, "--out", path("planned"), path("landscape.jpg")});
        // Without --resize the header still carries other settings, such as dup_policy, but no
        // resize line.
        QVERIFY(r.out.contains("\n# dup_policy\t") && !r.out.contains("\n# resize"));
    }
};

TESSARIN_TEST_MAIN(TestOutputResize)
#include "tst_output_resize.moc"
