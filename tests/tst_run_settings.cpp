// SPDX-License-Identifier: MIT
// One meaning for a run's settings on every route: the default font of a text layer, the files
// the layers need checked before the first photo, members nobody reads refused, characters a
// font lacks named, and one preset (with photos' own adjustments or without) giving the same
// bytes through a batch, planned shards and the window.
#include "testutil_engine.h"
#include "testutil_fixtures.h"
#include "testutil_window.h"

#include "app/i18n.h"
#include "app/run_settings.h"
#include "base/font_match.h"
#include "model/params_json.h"
#include "testutil.h"
#include "testutil_cli.h"
#include "ui/dialogs.h"
#include "ui/image_list/image_list.h"
#include "ui/image_panels.h"
#include "ui/layers/layer_editor.h"
#include "ui/main_window.h"
#include "ui/output/output_settings_box.h"
#include "ui/run/log_panel.h"
#include "ui/text_panels.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Run = testutil::CliResult;

// Runs the command-line tool with the given working directory, so relative paths in params files,
// such as "logo-typo.png", resolve against it.
Run run_cli(const QStringList& args, const QString& cwd) {
    return testutil::run_cli_in(args, cwd);
}

// Parses layer JSON into OverlayParams. Malformed JSON yields an empty object, which is then read
// as having no layers.
OverlayParams layers_of(const QByteArray& json) {
    return params_json::params_from_json(QJsonDocument::fromJson(json).object());
}

// Lists only regular files, hidden ones included, sorted by name. Output folders of different
// routes can then be compared as lists, and a leftover subfolder is not counted.
QStringList files_in(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestRunSettings : public QObject {
    Q_OBJECT
    QTemporaryDir _root;
    // The three fixture photos, in the order camera JPEG, PNG, WEBP. Each route is given them in
    // this order.
    QStringList _inputs;

    QString path(const QString& name) const { return _root.filePath(name); }

private slots:
    // Runs once: it sets English and creates every fixture that the rows below refer to under
    // _root.
    void initTestCase() {
        i18n::use_language(i18n::LANG_EN);
        // A file with a font's extension but text contents, for the "not a font" rows.
        testutil::write_bytes(path("not-a-font.ttf"), "plain text, not a font");
        // A folder named like an image, so that a layer path pointing at it is reported as "not
        // readable" rather than "not found".
        QVERIFY(QDir(_root.path()).mkpath("folder.png"));
        QVERIFY(testutil::write_fixture(path("sticker.png"), 16, 16, QColor(250, 40, 40, 200)));
        // A camera JPEG with EXIF and a location, a PNG and a WEBP.
        vips::VImage camera = testutil::from_qimage(testutil::solid(320, 200, QColor(30, 90, 160)))
                                  .extract_band(0, vips::VImage::option()->set("n", 3))
                                  .copy();
        camera.set("exif-ifd0-Copyright", "Routes 2026");
        // A location tag is set so that strip_gps has something to remove.
        camera.set("exif-ifd3-GPSLatitudeRef", "N");
        _inputs = {path("in/a.jpg"), path("in/b.png"), path("in/c.webp")};
        QVERIFY(QDir(_root.path()).mkpath("in"));
        // strip is turned off so the EXIF survives the write. The next check confirms that it did.
        camera.write_to_file(QFile::encodeName(_inputs[0]).constData(),
                             vips::VImage::option()->set("strip", false));
        QVERIFY(vips::VImage::new_from_file(QFile::encodeName(_inputs[0]).constData())
                    .get_typeof("exif-ifd0-Copyright"));
        QVERIFY(testutil::write_fixture(_inputs[1], 200, 300, QColor(200, 180, 40, 220)));
        QVERIFY(testutil::write_fixture(_inputs[2], 240, 240, QColor(60, 160, 60)));
    }

    // The dialog seam is reset before every test, so that a box handler installed by one test does
    // not catch another test's boxes.
    void init() { dialogs::reset(); }

    // A text layer without a font is drawn with the font its panel starts with.
    void default_font_is_the_panels() {
        MainWindow w;
        // A text layer without font_path receives the font its panel starts with.
        const OverlayParams filled = run_settings::with_defaults(
            layers_of(R"({"text_watermark": {"content": "x"}, "free_text": {"content": "y"}})"));
        const std::optional<QString> text = w.layers->panel_text->collect().font_path;
        const std::optional<QString> free = w.layers->panel_free->collect().font_path;
        // Both panels must start with a font, or the comparisons below would pass on two empty
        // values.
        QVERIFY(text && free);
        QCOMPARE(filled.at(OverlayKind::TextWatermark).font_path, text);
        QCOMPARE(filled.at(OverlayKind::FreeText).font_path, free);
        // Nothing to draw: no font is looked for.
        bool listed = false;
        // The second argument lists fonts on demand. Blank content (only a space and a newline)
        // and a disabled layer need no font, so the lister must never be called.
        const OverlayParams blank = run_settings::with_defaults(
            layers_of(R"({"text_watermark": {"content": " \n"}, "free_text": {"enabled": false,
                          "content": "y"}})"),
            [&] {
                listed = true;
                return fonts::FontList{};
            });
        QVERIFY(!listed);
        QVERIFY(!blank.at(OverlayKind::TextWatermark).font_path);
    }

    void missing_file_data() {
        QTest::addColumn<QByteArray>("layers"); // "@" stands for the fixture folder
        QTest::addColumn<bool>("fonts_installed");
        QTest::addColumn<QString>("expected"); // MissingFile::message(), or "" for none
        QTest::newRow("logo not found")
            << R"({"image_watermark": {"path": "@/logo-typo.png"}})"_ba << true
            << "image_watermark.path: not found: @/logo-typo.png";
        QTest::newRow("sticker is a folder")
            << R"({"sticker": {"path": "@/folder.png"}})"_ba << true
            << "sticker.path: not readable: @/folder.png";
        QTest::newRow("font not found")
            << R"({"free_text": {"content": "Hi", "font_path": "@/gone.ttf"}})"_ba << true
            << "free_text.font_path: not found: @/gone.ttf";
        QTest::newRow("font that is no font")
            << R"({"text_watermark": {"content": "Hi", "font_path": "@/not-a-font.ttf"}})"_ba
            << true << "text_watermark.font_path: not a font: @/not-a-font.ttf";
        QTest::newRow("no font installed")
            << R"({"text_watermark": {"content": "Hi"}})"_ba << false
            << "text_watermark.font_path: no font installed";
        // Both files are missing, but only the first layer in compositing order is reported: the
        // image watermark, not the sticker.
        QTest::newRow("first in compositing order")
            << R"({"sticker": {"path": "@/gone.png"}, "image_watermark": {"path": "@/x.png"}})"_ba
            << true << "image_watermark.path: not found: @/x.png";
        // What draws nothing needs nothing.
        QTest::newRow("disabled layers")
            << R"({"sticker": {"enabled": false, "path": "@/gone.png"},
                  "free_text": {"enabled": false, "content": "Hi", "font_path": "@/gone.ttf"}})"_ba
            << true << "";
        // An empty path and whitespace-only text draw nothing. Even with no fonts installed and a
        // missing font path, nothing is reported.
        QTest::newRow("empty path, blank text")
            << R"({"sticker": {"path": ""}, "text_watermark": {"content": "  ",
                  "font_path": "@/gone.ttf"}})"_ba
            << false << "";
        // free_text has no font_path here, so it takes one from the installed fonts and passes.
        QTest::newRow("all there")
            << R"({"sticker": {"path": "@/sticker.png"}, "free_text": {"content": "Hi"}})"_ba
            << true << "";
    }
    void missing_file() {
        QFETCH(QByteArray, layers);
        QFETCH(bool, fonts_installed);
        QFETCH(QString, expected);
        // The "@" placeholder is replaced in both the JSON and the expected message, so each names
        // the real temporary folder.
        layers.replace("@", _root.path().toUtf8());
        expected.replace("@", _root.path());
        const OverlayParams filled =
            run_settings::with_defaults(layers_of(layers), [&] {
                return fonts_installed ? fonts::list_system_fonts() : fonts::FontList{};
            });
        const std::optional<run_settings::MissingFile> missing = run_settings::missing_file(filled);
        // With nothing missing, the empty QString is compared with the row's "".
        QCOMPARE(missing ? missing->message() : QString(), expected);
    }

    // Every command refuses, before reading a photo, what a layer needs and cannot have and
    // what a file holds that nobody reads, naming it; nothing is written.
    void cli_refuses_data() {
        QTest::addColumn<QString>("command"); // batch, plan, render, or planned (batch --plan)
        QTest::addColumn<QByteArray>("params");
        QTest::addColumn<QString>("message");
        // Layer names inside a preset's "layers" object are checked against the known kinds.
        QTest::newRow("misspelt layer kind in a preset")
            << "batch" << R"({"layers": {"text_watermrk": {"content": "x"}}})"_ba
            << "layers.text_watermrk: unknown layer kind";
        QTest::newRow("unknown key in a preset")
            << "plan" << R"({"layers": {"text_watermark": {"colour": [1, 2, 3]}}})"_ba
            << "layers.text_watermark.colour: unknown key";
        QTest::newRow("unknown output key")
            << "render" << R"({"output": {"xyz": 1}})"_ba << "output.xyz: unknown key";
        // out_dir is not an accepted key in a preset's output section.
        QTest::newRow("output folder in a preset")
            << "batch" << R"({"output": {"out_dir": "/elsewhere"}})"_ba
            << "output.out_dir: unknown key";
        // A plain params file, without the layers/output wrapper, has its members checked too.
        QTest::newRow("unknown member of a plain file")
            << "render" << R"({"sticker": {"shade": 1}})"_ba << "sticker.shade: unknown key";
        // Expected messages are matched as substrings of stderr. File problems are expected behind
        // the params file's name, while the key rows match only the dotted key path.
        QTest::newRow("missing logo")
            << "batch" << R"({"image_watermark": {"path": "logo-typo.png"}})"_ba
            << "params.json: image_watermark.path: not found: logo-typo.png";
        QTest::newRow("missing sticker, preset")
            << "render" << R"({"layers": {"sticker": {"path": "gone.png"}}})"_ba
            << "params.json: sticker.path: not found: gone.png";
        QTest::newRow("font that is no font")
            << "plan"
            << R"({"free_text": {"content": "Hi", "font_path": "not-a-font.ttf"}})"_ba
            << "params.json: free_text.font_path: not a font: not-a-font.ttf";
        // Only the file's name is checked, not the parser's wording.
        QTest::newRow("params not JSON")
            << "batch" << "{ not json"_ba << "params.json";
        // The plan is made while doomed.png exists, and the file is then deleted. The batch must
        // check again and report the error against the plan file. The path after "not found: " is
        // not compared.
        QTest::newRow("sticker gone after planning")
            << "planned" << R"({"sticker": {"path": "doomed.png"}})"_ba
            << "plan.tsv: sticker.path: not found: ";
    }
    void cli_refuses() {
        QFETCH(QString, command);
        QFETCH(QByteArray, params);
        QFETCH(QString, message);
        QTemporaryDir out;
        testutil::write_bytes(path("params.json"), params);
        // The params path is relative and resolves against _root, where the fixtures were written.
        const QStringList run = {"--params", "params.json", "--out", out.path(), _inputs[0]};
        Run r;
        if (command == "render") {
            r = run_cli({"render", "--params", "params.json", _inputs[0], out.filePath("r.png")},
                        _root.path());
        } else if (command == "planned") {
            // The sticker is created first so that planning succeeds. It is removed only after the
            // plan is written.
            QVERIFY(QFile::copy(path("sticker.png"), path("doomed.png")));
            const Run plan = run_cli(QStringList{"plan"} + run, _root.path());
            QCOMPARE(plan.code, 0);
            QVERIFY(QFile::remove(path("doomed.png")));
            // plan prints the plan on stdout. It is saved as plan.tsv for batch --plan.
            testutil::write_bytes(path("plan.tsv"), plan.out);
            // Shard 1/1 covers the whole plan.
            r = run_cli({"batch", "--plan", "plan.tsv", "--shard", "1/1"}, _root.path());
        } else {
            r = run_cli(QStringList{command} + run, _root.path());
        }
        // Exit code 2 stands for every refusal, including a bad file on an otherwise correct
        // command line.
        QCOMPARE(r.code, 2);
        // One line naming the file's fault; the command line was right, so no pointer to --help.
        QVERIFY2(r.err.contains(message) && !r.err.contains("--help"), qPrintable(r.err));
        // Nothing may be printed on stdout and no file may be made, since the refusal comes before
        // any photo is read.
        QVERIFY(r.out.isEmpty());
        QCOMPARE(files_in(out.path()), QStringList());
    }

    // Characters the font lacks: one warning per layer for the whole run, naming them and the
    // face that draws them, and the text is drawn.
    void glyph_warning_once_per_layer() {
        // Both layers use the DejaVu font, which lacks the CJK characters "中" and "文".
        testutil::write_bytes(path("glyphs.json"), QStringLiteral(R"({
            "text_watermark": {"content": "A中", "font_path": "%1", "font_size": 30},
            "free_text": {"content": "B文", "font_path": "%1", "font_size": 30}})")
                                                       .arg(testutil::DEJAVU)
                                                       .toUtf8());
        QTemporaryDir out;
        // Two photos are given, so "once per layer" means no repeat for the second photo.
        const Run r = run_cli({"batch", "--params", "glyphs.json", "--out", out.path(),
                               _inputs[1], _inputs[2]},
                              _root.path());
        QCOMPARE(r.code, 0);
        // The expected line is built with the same fallback lookup. It names the sans-serif face
        // that has the characters, or uses the boxes wording when no face is found.
        const auto line = [&](const QString& kind, const QString& missing) {
            const std::optional<font_match::Face> face = font_match::sans_serif_for(missing);
            return "tessarin-cli: warning: " + kind + ": " +
                   (face ? i18n::tr("lbl_missing_glyphs", missing, face->family)
                         : i18n::tr("lbl_missing_glyphs_boxes", missing));
        };
        // Exactly two warning lines are expected, one per layer in layer order, although each
        // layer is drawn twice.
        const QStringList warnings = r.err.split('\n').filter("warning:");
        QCOMPARE(warnings, (QStringList{line("text_watermark", u"中"_s),
                                        line("free_text", u"文"_s)}));
        // Both photos are still written despite the warnings.
        QCOMPARE(files_in(out.path()).size(), 2);
    }

    // The window's Start checks the same files: one box naming the file, no run, nothing made.
    void window_start_names_the_file() {
        MainWindow w;
        QList<QString> boxes;
        // Each box is recorded as "title|text" and answered with Ok without being shown.
        dialogs::seam().exec_box = [&](QMessageBox& box) {
            boxes << box.windowTitle() + "|" + box.text();
            return int(QMessageBox::Ok);
        };
        w.images->add({_inputs[1]});
        QVERIFY(testutil::settle(w));
        const QString gone = path("gone-sticker.png");
        // The sticker layer is enabled with a path that does not exist.
        w.layers->panel_sticker->edt_path->setText(gone);
        w.layers->panel_sticker->chk_enable->setChecked(true);
        QTemporaryDir out;
        // The output folder does not exist yet. It must still be absent afterwards, showing that
        // the check comes before the folder is made.
        w.output->edt_outdir->setText(out.filePath("made"));
        w.start_processing();
        // Exactly one box is expected, naming the missing file.
        QCOMPARE(boxes, QList<QString>{"Cannot Start|An enabled layer needs a file that cannot "
                                       "be read:\n" + gone});
        // Start is enabled again, since no run began.
        QVERIFY(w.btn_start->isEnabled());
        QVERIFY(!QFileInfo::exists(out.filePath("made")));
    }

    // One preset, three routes, the same bytes: a single batch, a plan run as two shards, and
    // the window's own run after loading the preset. The preset leaves the font to the run.
    void same_bytes_on_every_route_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("metadata"); // the camera JPEG's output keeps its EXIF
        QTest::addColumn<QByteArray>("adjust"); // photos' own settings; empty for none
        // A sequence-named, quality-85 output with no metadata kept.
        QTest::newRow("plain") << R"({"naming": "sequence", "quality": 85})"_ba << false << ""_ba;
        QTest::newRow("keep metadata, location removed")
            << R"({"keep_metadata": true, "strip_gps": true})"_ba << true << ""_ba;
        // With keep_metadata, the camera photo's EXIF is expected in the PNG output too.
        QTest::newRow("keep metadata, png") << R"({"keep_metadata": true, "format": "png"})"_ba
                                            << true << ""_ba;
        QTest::newRow("resized") << R"({"resize": "long:160", "format": "webp"})"_ba << false
                                 << ""_ba;
        // Two photos with settings of their own; the third keeps the preset's.
        QTest::newRow("adjusted photos")
            << R"({"naming": "sequence"})"_ba << false
            << R"({"in/a.jpg": {"sticker": {"pos_mode": "custom", "custom_pos": [0.7, 0.6],
                                            "scale_percent": 35}},
                   "in/c.webp": {"text_watermark": {"content": "Own {name}", "font_size": 20,
                                                    "position": "cc"}}})"_ba;
    }
    void same_bytes_on_every_route() {
        QFETCH(QByteArray, output);
        QFETCH(bool, metadata);
        QFETCH(QByteArray, adjust);
        QStringList adjusting;
        // write_bytes returns the path it wrote, which is passed to --adjust.
        if (!adjust.isEmpty())
            adjusting = {"--adjust", testutil::write_bytes(path("route-adjust.json"), adjust)};
        // The text layer has no font_path, so each route must fill it the same way. The sticker
        // path is absolute, so all routes read the same file.
        const QString preset = testutil::write_bytes(
            path("route.json"),
            R"({"layers": {"text_watermark": {"content": "© Routes {name}", "font_size": 28},
                           "sticker": {"path": ")" + path("sticker.png").toUtf8() +
                R"(", "scale_percent": 20, "position": "tl"}},
                "output": )" + output + "}");
        QTemporaryDir single, sharded, window;

        const Run batch = run_cli(QStringList{"batch", "--params", preset, "--out", single.path()} +
                                      adjusting + _inputs,
                                  _root.path());
        QVERIFY2(batch.code == 0, qPrintable(batch.err));

        // Planned shards write to their own folder, so the three routes' outputs can be compared.
        const Run plan = run_cli(QStringList{"plan", "--params", preset, "--out", sharded.path()} +
                                     adjusting + _inputs,
                                 _root.path());
        QVERIFY2(plan.code == 0, qPrintable(plan.err));
        const QString plan_file = testutil::write_bytes(path("route.tsv"), plan.out);
        // Shards 1/2 and 2/2 together must produce the whole set.
        for (const QString shard : {"1/2", "2/2"}) {
            const Run r = run_cli({"batch", "--plan", plan_file, "--shard", shard}, _root.path());
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }

        MainWindow w;
        QVERIFY(w.load_preset_file(preset));
        w.images->add(_inputs);
        QVERIFY(testutil::settle(w));
        if (!adjust.isEmpty()) {
            adjustment::Adjustments own;
            for (const auto& [key, changed] :
                 run_settings::adjustments_from_json(QJsonDocument::fromJson(adjust).object()))
                own[path(key)] = changed;
            // The window gets the layers it loaded from the preset, together with the photos' own
            // settings.
            w.adjustments->restore({w.layers->collect(), own});
        }
        w.output->edt_outdir->setText(window.path());
        int boxes = 0;
        dialogs::seam().exec_box = [&boxes](QMessageBox&) {
            ++boxes;
            return int(QMessageBox::Ok);
        };
        w.start_processing();
        // Only one box is expected, the summary at the end. The wait is up to 120 s for the run to
        // finish.
        QTRY_COMPARE_WITH_TIMEOUT(boxes, 1, 120000); // the summary at the end
        QVERIFY(w.btn_start->isEnabled());

        const QStringList names = files_in(single.path());
        QCOMPARE(names.size(), 3);
        if (!adjust.isEmpty()) {
            // The adjusted photos differ from a run without their settings.
            QTemporaryDir plain;
            // A run without the adjustments gives the baseline the adjusted outputs must differ
            // from.
            QVERIFY(run_cli(QStringList{"batch", "--params", preset, "--out", plain.path()} +
                                _inputs,
                            _root.path())
                        .code == 0);
            QCOMPARE(files_in(plain.path()), names);
            // Only index 1 (b.png, which has no settings of its own) should be byte-identical.
            // This expects the sorted names to follow the input order.
            for (int i = 0; i < 3; ++i)
                QCOMPARE(testutil::read_bytes(QDir(plain.path()).filePath(names[i])) ==
                             testutil::read_bytes(QDir(single.path()).filePath(names[i])),
                         i == 1);
        }
        QCOMPARE(files_in(sharded.path()), names);
        QCOMPARE(files_in(window.path()), names);
        // Each file's bytes from the single batch must equal the shards' bytes and the window's
        // bytes.
        for (const QString& name : names) {
            const QByteArray bytes = testutil::read_bytes(QDir(single.path()).filePath(name));
            QVERIFY2(testutil::read_bytes(QDir(sharded.path()).filePath(name)) == bytes,
                     qPrintable("shards: " + name));
            QVERIFY2(testutil::read_bytes(QDir(window.path()).filePath(name)) == bytes,
                     qPrintable("window: " + name));
        }
        // names[0] is taken to be the camera JPEG's output.
        const vips::VImage camera = testutil::decode_written(QDir(single.path()).filePath(names[0]));
        size_t size = 0;
        // Without an "exif-data" field the pointer stays null and the size 0, giving an empty
        // QByteArray that contains nothing.
        const void* exif = camera.get_typeof("exif-data") ? camera.get_blob("exif-data", &size)
                                                          : nullptr;
        QCOMPARE(QByteArray(static_cast<const char*>(exif), qsizetype(size)).contains("Routes 2026"),
                 metadata);
    }
};

TESSARIN_TEST_MAIN(TestRunSettings)
#include "tst_run_settings.moc"
