// SPDX-License-Identifier: MIT
// tessarin-cli render and block, end to end: outputs, exit codes, "none", failures that leave
// existing files alone.
#include "testutil.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace testutil;

namespace {

// Result of one tool run; code stays -1 when the process crashed or was killed instead of exiting
// normally, so no exit-code comparison can pass by accident.
struct Run {
    int code = -1;
    QString out, err;
};

// Runs the tool at the build-supplied TESSARIN_CLI path and waits up to two minutes; a hang aborts
// the whole test binary through qFatal rather than letting later checks read a half-finished run.
Run cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TESSARIN_CLI), args);
    if (!p.waitForFinished(120'000)) qFatal("tessarin-cli did not finish");
    // Both streams are read only after the process has finished, so they hold everything it
    // printed.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Returns the path so calls can be nested inside argument lists, as the font case in failures
// does; the file is closed when f goes out of scope at return.
QString write_text(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(text);
    return path;
}

} // namespace

class TestEngineCli : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Parameter file and input photo shared by every test, both set once in initTestCase.
    QString _params, _photo;

    QString path(const QString& name) const { return _dir.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        _photo = data_path("engine/sample.jpg");
        // A 40 x 20 magenta sticker, a colour none of the photo's quadrants has, so a magenta
        // output pixel can only come from the sticker.
        const QString sticker = save_png(solid(40, 20, QColor(255, 0, 255)), path("sticker.png"));
        // The text watermark is present but disabled, which lets block_none tell a disabled kind
        // from an absent one.
        _params = write_text(path("params.json"), QStringLiteral(R"({
            "sticker": {"path": "%1", "scale_percent": 25, "position": "tl", "rotation": 90},
            "free_text": {"content": "Hi", "font_path": "%2", "font_size": 12},
            "text_watermark": {"enabled": false, "content": "x", "font_path": "%2"}})")
                                                      .arg(sticker, DEJAVU)
                                                      .toUtf8());
    }

    // The rendered output keeps the 64 x 48 size of the input photo and carries an alpha channel.
    void render_writes_rgba_png_and_geometry() {
        const Run r = cli(
            {"render", "--params", _params, "--geometry", path("g.json"), _photo, path("out.png")});
        QCOMPARE(r.code, 0);
        const QImage out(path("out.png"));
        QCOMPARE(out.size(), QSize(64, 48));
        QVERIFY(out.hasAlphaChannel());
        const QJsonObject g = QJsonDocument::fromJson(read_bytes(path("g.json"))).object();
        // Only the kinds that were drawn get geometry, so the disabled watermark is left out; the
        // keys come back sorted.
        QCOMPARE(g.keys(), QStringList({"free_text", "sticker"}));
        // 40 x 20 at 25 % of 64: 16 x 8, turned a quarter: 8 x 16 at the top-left corner
        QCOMPARE(g["sticker"].toObject(),
                 QJsonDocument::fromJson(R"({"cx": 4, "cy": 8, "w": 16, "h": 8, "angle": 90})")
                     .object());
        // (7, 15) is the far corner of the 8 x 16 box that the turned sticker covers, so it must
        // be sticker colour.
        QCOMPARE(out.pixelColor(7, 15), QColor(255, 0, 255));
    }

    void render_skips_a_kind() {
        const Run r = cli({"render", "--params", _params, "--skip", "sticker", "--geometry",
                           path("g2.json"), _photo, path("skip.png")});
        QCOMPARE(r.code, 0);
        QCOMPARE(QJsonDocument::fromJson(read_bytes(path("g2.json"))).object().keys(),
                 QStringList({"free_text"}));
        // The same pixel as in the render test; with the sticker skipped it must not be magenta.
        QVERIFY(QImage(path("skip.png")).pixelColor(7, 15) != QColor(255, 0, 255));
    }

    void block_matches_the_recorded_size() {
        const Run r = cli({"block", "--params", _params, "--kind", "sticker", "--canvas", "64x48",
                           path("block.png")});
        QCOMPARE(r.code, 0);
        // The block has the unturned 16 x 8 size recorded as w and h in the geometry, not the 8 x
        // 16 it covers after the quarter turn.
        QCOMPARE(QImage(path("block.png")).size(), QSize(16, 8));
        const Run scaled = cli({"block", "--params", _params, "--kind", "free_text", "--canvas",
                                "640x480", "--scale", "2", path("text.png")});
        QCOMPARE(scaled.code, 0);
        // On a ten-times larger canvas at scale 2, the text block must come out taller than the
        // 8-pixel sticker block.
        QVERIFY(QImage(path("text.png")).height() > QImage(path("block.png")).height());
    }

    void block_none_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("disabled") << "text_watermark";
        QTest::newRow("kind absent") << "image_watermark";
    }
    void block_none() {
        QFETCH(QString, kind);
        const Run r = cli(
            {"block", "--params", _params, "--kind", kind, "--canvas", "64x48", path("none.png")});
        // Exit code 3 with "none" alone on stdout means there is nothing to draw, and no output
        // file may be created.
        QCOMPARE(r.code, 3);
        QCOMPARE(r.out, QString("none\n"));
        QVERIFY(!QFile::exists(path("none.png")));
    }

    void usage_errors_data() {
        QTest::addColumn<QStringList>("args");
        const QString p = "--params";
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"paint"};
        QTest::newRow("render without params") << QStringList{"render", "in.jpg", "out.png"};
        QTest::newRow("render one file") << QStringList{"render", p, "p.json", "in.jpg"};
        QTest::newRow("scale zero") << QStringList{"render", p, "p.json", "--scale", "0", "a", "b"};
        QTest::newRow("scale not a number")
            << QStringList{"render", p, "p.json", "--scale", "half", "a", "b"};
        QTest::newRow("skip unknown kind")
            << QStringList{"render", p, "p.json", "--skip", "logo", "a", "b"};
        QTest::newRow("unknown option") << QStringList{"render", p, "p.json", "--fast", "a", "b"};
        QTest::newRow("block bad canvas")
            << QStringList{"block", p, "p.json", "--kind", "sticker", "--canvas", "64*48", "o.png"};
        QTest::newRow("block without kind")
            << QStringList{"block", p, "p.json", "--canvas", "64x48", "o.png"};
    }
    void usage_errors() {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        // Exit code 2 marks a usage error for every row.
        QCOMPARE(r.code, 2);
        // One line of complaint, one pointing at --help; not the whole usage.
        QVERIFY2(r.err.count('\n') == 2 && r.err.contains(QRegularExpression(
                                               "\nTry 'tessarin-cli( [a-z]+)? --help' for the")),
                 qPrintable(r.err));
    }

    void command_help() {
        const Run r = cli({"render", "--help"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith("Usage: tessarin-cli render"));
    }

    // Every failure names its cause on stderr and leaves an existing output alone; settings that
    // cannot be used (the parameter file, a font it names) exit with 2 before the image is read,
    // the work itself with 1.
    void failures_data() {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("code");
        QTest::newRow("fake input image") << "fake"
                                          << "fake.jpg" << 1;
        QTest::newRow("missing params file") << "no params"
                                             << "absent.json" << 2;
        QTest::newRow("broken font") << "font"
                                     << "free_text.font_path: not a font: " << 2;
        QTest::newRow("unwritable folder") << "folder"
                                           << "no/such/folder" << 1;
    }
    // Each case changes one input of an otherwise working render; kept.png is filled with known
    // bytes first so any overwrite would show.
    void failures() {
        QFETCH(QString, case_name);
        QFETCH(QString, named);
        QFETCH(int, code);
        QString input = _photo, params = _params, out = path("kept.png");
        const QByteArray old_bytes("previous result");
        write_text(out, old_bytes);
        if (case_name == "fake") input = write_text(path("fake.jpg"), "not an image");
        if (case_name == "no params") params = path("absent.json");
        if (case_name == "font")
            params =
                write_text(path("font.json"),
                           QStringLiteral(R"({"free_text": {"content": "x", "font_path": "%1"}})")
                               .arg(write_text(path("broken.ttf"), "no font"))
                               .toUtf8());
        // Here the output moves into a folder that does not exist, so the kept.png check only
        // confirms nothing else touched it.
        if (case_name == "folder") out = path("no/such/folder/out.png");
        const Run r = cli({"render", "--params", params, input, out});
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(named), qPrintable(r.err));
        // Reads kept.png itself rather than out, since the folder case redirected out elsewhere.
        QCOMPARE(read_bytes(path("kept.png")), old_bytes);
    }
};

TESSARIN_TEST_MAIN(TestEngineCli)
#include "tst_engine_cli.moc"
