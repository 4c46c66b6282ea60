// SPDX-License-Identifier: MIT
// Presets: the file format (lenient reading, clamping, errors, atomic writing), the window's
// Presets menu, and tessarin-cli batch reading the same file.
#include "testutil_fixtures.h"

#include "app/i18n.h"
#include "app/preset.h"
#include "app/session.h"
#include "testutil.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/image_panels.h"
#include "ui/image_list/image_list.h"
#include "ui/layers/layer_editor.h"
#include "ui/layers/layer_history.h"
#include "ui/output/output_settings_box.h"
#include "ui/run/log_panel.h"
#include "ui/main_window.h"
#include "ui/thumb_strip.h"
#include "ui/position_grid.h"
#include "ui/text_panels.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>

using namespace Qt::Literals::StringLiterals;

namespace {

// Bytes that are not valid JSON, or not a JSON object, give an empty object.
// QJsonDocument::object() returns an empty object for a null document or an array.
QJsonObject parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// Collects each panel's current parameters into one map keyed by overlay kind. This is the shape
// that preset::to_json and params_to_json take.
OverlayParams window_layers(MainWindow& w) {
    return {{OverlayKind::TextWatermark, w.layers->panel_text->collect()},
            {OverlayKind::ImageWatermark, w.layers->panel_image->collect()},
            {OverlayKind::Sticker, w.layers->panel_sticker->collect()},
            {OverlayKind::FreeText, w.layers->panel_free->collect()}};
}

// Rebuilds the output options from the output box's controls, one field per control. Tests compare
// it with what a preset writes or reads.
output_options::OutputOptions window_output(MainWindow& w) {
    output_options::OutputOptions o;
    o.out_dir = w.output->edt_outdir->text();
    o.naming = w.output->cmb_naming->currentData().toString();
    o.format = w.output->cmb_format->currentData().toString();
    o.quality = w.output->spin_quality->value();
    o.dup_policy = w.output->cmb_dup->currentData().toString();
    // Combo index 0 means no resize and leaves o.resize unset. Any other index is cast straight to
    // resize_spec::Kind, so this relies on the combo's entries following the enum's order.
    if (w.output->cmb_resize->currentIndex() > 0)
        o.resize = {resize_spec::Kind(w.output->cmb_resize->currentIndex()),
                    double(w.output->spin_resize->value())};
    o.keep_metadata = w.output->chk_keep_metadata->isChecked();
    o.strip_gps = w.output->chk_strip_gps->isChecked();
    o.copyright = w.output->edt_copyright->text();
    o.artist = w.output->edt_artist->text();
    o.keep_structure = w.output->chk_keep_structure->isChecked();
    return o;
}

// Everything a preset covers, plus the output folder, which it must leave alone.
QJsonObject window_state(MainWindow& w) {
    // The output folder is added as a separate top-level key. A comparison of two states then also
    // fails when a load changes the folder, which a preset must not touch.
    QJsonObject state = preset::to_json(window_layers(w), window_output(w));
    state.insert("out_dir", w.output->edt_outdir->text());
    return state;
}

// findData gives -1 for an unknown id, and setCurrentIndex(-1) clears the combo. A misspelt id
// therefore shows up later as a blank value rather than here.
void select_id(QComboBox* c, const QString& id) {
    c->setCurrentIndex(c->findData(id));
}

// Moves every control away from its default, the way a user would.
void change_everything(MainWindow& w, const QString& logo) {
    w.layers->panel_text->edt_content->setPlainText("Studio\nNorth");
    // Picks the last font in the list, which differs from the default whenever there is more than
    // one font.
    w.layers->panel_text->cmb_font->setCurrentIndex(w.layers->panel_text->cmb_font->count() - 1);
    w.layers->panel_text->spin_size->setValue(120);
    w.layers->panel_text->color->set_value({10, 20, 30});
    w.layers->panel_text->slider_opacity->setValue(33);
    w.layers->panel_text->chk_shadow->setChecked(true);
    w.layers->panel_text->spin_rotation->setValue(-45);
    w.layers->panel_text->chk_tile->setChecked(true);
    w.layers->panel_text->spin_spacing->setValue(260);
    // Picks a grid cell by its key in the position grid's button map, the same way a click would.
    w.layers->panel_text->position->buttons["tl"]->click();
    w.layers->panel_text->spin_margin->setValue(12);
    w.layers->panel_image->edt_path->setText(logo);
    w.layers->panel_image->chk_enable->setChecked(true);
    w.layers->panel_image->slider_scale->setValue(150);
    w.layers->panel_image->slider_opacity->setValue(61);
    // Sets a custom position as fractions of the photo. Loading must then report pos_mode "custom"
    // for this panel.
    w.layers->panel_image->set_custom_pos(0.25, 0.75);
    w.layers->panel_image->cmb_unit->setCurrentIndex(1);
    w.layers->panel_image->spin_margin_percent->setValue(2.75);
    w.layers->panel_sticker->chk_enable->setChecked(true);
    w.layers->panel_sticker->cmb_basis->setCurrentIndex(1);
    w.layers->panel_sticker->slider_scale->setValue(22);
    w.layers->panel_sticker->spin_rotation->setValue(90);
    w.layers->panel_sticker->position->buttons["bl"]->click();
    w.layers->panel_free->edt_content->setPlainText("Hello");
    w.layers->panel_free->chk_bold->setChecked(true);
    w.layers->panel_free->chk_italic->setChecked(true);
    w.layers->panel_free->chk_shadow->setChecked(true);
    w.layers->panel_free->cmb_unit->setCurrentIndex(1);
    w.layers->panel_free->spin_size_percent->setValue(4.5);
    w.layers->panel_free->spin_margin_percent->setValue(3.25);
    w.layers->panel_free->color->set_value({0, 200, 100});
    w.layers->panel_free->set_custom_pos(0.1, 0.2);
    // From here the output controls are set by id rather than by index, so the chosen values stay
    // the same if the order of combo entries changes.
    select_id(w.output->cmb_naming, "sequence");
    select_id(w.output->cmb_format, "jpeg");
    w.output->spin_quality->setValue(77);
    select_id(w.output->cmb_dup, "overwrite");
    select_id(w.output->cmb_resize, "short");
    w.output->spin_resize->setValue(1080);
    w.output->chk_keep_metadata->setChecked(true);
    w.output->chk_strip_gps->setChecked(true);
    // Sets both credits, which the CLI test later finds written into the output files' EXIF.
    w.output->edt_copyright->setText("© 2026 Studio North");
    w.output->edt_artist->setText("Ana Lima");
    w.output->chk_keep_structure->setChecked(true);
}

// Answers the next message box and reports its title and text.
void answer_next_box(QString* title, QString* text) {
    // Replaces the dialog seam so no modal box blocks the test, and answers Ok. The pointers are
    // captured by value and written when the box runs, so they must outlive that call. The hook
    // stays in place until init() calls dialogs::reset() before the next test.
    dialogs::seam().exec_box = [=](QMessageBox& box) {
        *title = box.windowTitle();
        *text = box.text();
        return int(QMessageBox::Ok);
    };
}

// Holds the CLI's exit code and stderr text. exit_code stays -1 when the process times out or does
// not exit normally.
struct CliRun {
    int exit_code = -1;
    QString err;
};

// Runs the CLI binary whose path the TESSARIN_CLI macro holds and waits up to 120000 ms, which is
// two minutes. On a timeout it returns -1 with empty stderr. A crash also gives -1, so a test
// expecting 0 fails in both cases.
CliRun run_cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TESSARIN_CLI), args);
    CliRun r;
    if (!p.waitForFinished(120000)) return r;
    r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// Tests preset files three ways: the reader and writer directly, the main window's Presets menu
// and session, and the CLI's batch command run as a separate process.
class TestPresets : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    // The logo is written once in initTestCase and shared by every test that turns on the image
    // watermark.
    QString _logo;

    QString path(const QString& name) const { return _dir.filePath(name); }

private slots:
    // Writes a 40×20 semi-transparent logo into the temporary folder. Tests that load presets
    // point the image watermark at it.
    void initTestCase() {
        _logo = path("logo.png");
        QVERIFY(testutil::write_fixture(_logo, 40, 20, QColor(250, 250, 0, 160)));
    }
    // Runs before every test. English keeps message texts comparable, and dialogs::reset removes
    // any seams the previous test installed.
    void init() {
        i18n::use_language(i18n::LANG_EN);
        dialogs::reset();
    }

    // ---- the file format -----------------------------------------------------------------

    void bad_fields_raise_data() {
        // Each row pairs a value of the wrong type or shape with the dotted path the error must
        // name. The check is "contains path + ': '", so "text_watermark.font_size" also matches an
        // error reading "layers.text_watermark.font_size: …".
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::newRow("layers not an object") << R"({"layers": []})"_ba
                                              << "layers";
        QTest::newRow("font size as text")
            << R"({"layers": {"text_watermark": {"font_size": "big"}}})"_ba
            << "text_watermark.font_size";
        QTest::newRow("colour of two") << R"({"layers": {"free_text": {"color": [1, 2]}}})"_ba
                                       << "free_text.color";
        QTest::newRow("enabled as number")
            << R"({"layers": {"image_watermark": {"enabled": 1}}})"_ba
            << "image_watermark.enabled";
        QTest::newRow("layer not an object") << R"({"layers": {"sticker": 5}})"_ba
                                             << "layers.sticker";
        QTest::newRow("unknown cell") << R"({"layers": {"sticker": {"position": "xx"}}})"_ba
                                      << "layers.sticker.position";
        QTest::newRow("unknown mode") << R"({"layers": {"free_text": {"pos_mode": "free"}}})"_ba
                                      << "layers.free_text.pos_mode";
        QTest::newRow("output not an object") << R"({"output": "png"})"_ba
                                              << "output";
        QTest::newRow("unknown naming") << R"({"output": {"naming": "random"}})"_ba
                                        << "output.naming";
        QTest::newRow("format as number") << R"({"output": {"format": 3}})"_ba
                                          << "output.format";
        // A fractional quality is a type error, unlike the fractional rotation in
        // values_fit_their_controls, which is rounded and reported.
        QTest::newRow("quality fraction") << R"({"output": {"quality": 50.5}})"_ba
                                          << "output.quality";
        QTest::newRow("keep_metadata as text") << R"({"output": {"keep_metadata": "yes"}})"_ba
                                               << "output.keep_metadata";
        QTest::newRow("strip_gps as number") << R"({"output": {"strip_gps": 1}})"_ba
                                             << "output.strip_gps";
        QTest::newRow("copyright as number") << R"({"output": {"copyright": 2026}})"_ba
                                             << "output.copyright";
        QTest::newRow("keep_structure as text") << R"({"output": {"keep_structure": "1"}})"_ba
                                                << "output.keep_structure";
        // A line break makes an artist string invalid rather than being cut or replaced.
        QTest::newRow("artist with a line break") << R"({"output": {"artist": "Ana\nLima"}})"_ba
                                                  << "output.artist";
    }
    // from_json must throw PresetError. If it returns, QFAIL ends the row. The error text is used
    // as the failure message so a wrong path can be seen.
    void bad_fields_raise() {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        try {
            preset::from_json(parse(json));
            QFAIL("no error");
        } catch (const preset::PresetError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(field + ": "), e.what());
        }
    }

    // Out-of-range values are moved into the control's range and reported, field by field.
    void values_fit_their_controls_data() {
        // Each row gives the file, the layers read back as params_json writes them, and the
        // expected notes in the order from_json records them.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("layers"); // what is read, as params_json writes it
        QTest::addColumn<QStringList>("notes"); // field, given, used (+ "cut")
        QTest::newRow("font size above")
            << R"({"layers": {"text_watermark": {"font_size": 500}}})"_ba
            << R"({"text_watermark": {"font_size": 200}})"_ba
            << QStringList{"layers.text_watermark.font_size 500 200"};
        // Both fields are clamped to the nearest end of their range and each gets its own note: 2
        // becomes 8 and -5 becomes 0.
        QTest::newRow("font size below, opacity below")
            << R"({"layers": {"text_watermark": {"font_size": 2, "opacity": -5}}})"_ba
            << R"({"text_watermark": {"font_size": 8, "opacity": 0}})"_ba
            << QStringList{"layers.text_watermark.font_size 2 8",
                           "layers.text_watermark.opacity -5 0"};
        // Rotation stops at half a turn, so 270 becomes 180. An in-range 12.6 is still rounded to
        // 13 and reported.
        QTest::newRow("rotation past half a turn, fraction")
            << R"({"layers": {"sticker": {"rotation": 270}, "free_text": {"rotation": 12.6}}})"_ba
            << R"({"sticker": {"rotation": 180}, "free_text": {"rotation": 13}})"_ba
            << QStringList{"layers.sticker.rotation 270 180", "layers.free_text.rotation 12.6 13"};
        // The same value fits the image watermark's slider but not the sticker's.
        QTest::newRow("scale per kind") << R"({"layers": {"image_watermark": {"scale_percent": 150},
                              "sticker": {"scale_percent": 150}}})"_ba
                                        << R"({"image_watermark": {"scale_percent": 150},
                   "sticker": {"scale_percent": 100}})"_ba
                                        << QStringList{"layers.sticker.scale_percent 150 100"};
        // Each component is clamped separately and only that component changes. The colour 300,
        // -1, 12 becomes 255, 0, 12, and the position 1.5, 0.5 becomes 1, 0.5.
        QTest::newRow("colour and custom position by component")
            << R"({"layers": {"free_text": {"color": [300, -1, 12], "custom_pos": [1.5, 0.5]}}})"_ba
            << R"({"free_text": {"color": [255, 0, 12], "custom_pos": [1, 0.5]}})"_ba
            << QStringList{"layers.free_text.color [300, -1, 12] [255, 0, 12]",
                           "layers.free_text.custom_pos [1.5, 0.5] [1, 0.5]"};
        // The notes list tile_spacing before margin even though the file gives margin first. Their
        // order follows neither the file's order nor the alphabetical one.
        QTest::newRow("margin and spacing")
            << R"({"layers": {"text_watermark": {"margin": 900, "tile_spacing": 10}}})"_ba
            << R"({"text_watermark": {"margin": 500, "tile_spacing": 50}})"_ba
            << QStringList{"layers.text_watermark.tile_spacing 10 50",
                           "layers.text_watermark.margin 900 500"};
        // A note about cut text gives character counts, 60 and 50, not the texts themselves.
        const QString long_text = QString(60, u'x');
        QTest::newRow("notice over 50 characters")
            << QJsonDocument(
                   QJsonObject{{"layers", QJsonObject{{"text_watermark",
                                                       QJsonObject{{"content", long_text}}}}}})
                   .toJson()
            << QJsonDocument(
                   QJsonObject{{"text_watermark", QJsonObject{{"content", long_text.left(50)}}}})
                   .toJson()
            << QStringList{"layers.text_watermark.content 60 50 cut"};
        // Characters outside the Basic Multilingual Plane count once and are never split.
        const QString smiles = QString(101, u'a').replace(u'a', u"\U0001F600"_s);
        // Each emoji takes two UTF-16 units, so 101 of them take 202 units. left(200) keeps 100
        // whole emoji, which the note counts as 101 given and 100 used.
        QTest::newRow("free text of 101 astral characters")
            << QJsonDocument(
                   QJsonObject{
                       {"layers", QJsonObject{{"free_text", QJsonObject{{"content", smiles}}}}}})
                   .toJson()
            << QJsonDocument(QJsonObject{{"free_text", QJsonObject{{"content", smiles.left(200)}}}})
                   .toJson()
            << QStringList{"layers.free_text.content 101 100 cut"};
    }
    // The clamped layers are compared as JSON. Each adjustment is joined into one line, and
    // trimmed() removes the trailing space an empty part would leave.
    void values_fit_their_controls() {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, layers);
        QFETCH(QStringList, notes);
        const preset::Preset p = preset::from_json(parse(json));
        QCOMPARE(params_json::params_to_json(p.layers), parse(layers));
        QStringList got;
        for (const preset::Adjustment& a : p.adjustments)
            got << (a.field + ' ' + a.given + ' ' + a.used + (a.cut ? " cut" : "")).trimmed();
        QCOMPARE(got, notes);
    }

    // Quality 0 is raised to the minimum of 1 and comes back as a set optional, with exactly one
    // adjustment naming the field.
    void output_quality_clamped() {
        const preset::Preset p = preset::from_json(parse(R"({"output": {"quality": 0}})"));
        QCOMPARE(p.output.quality, std::optional(1));
        QCOMPARE(p.adjustments.size(), std::size_t(1));
        QCOMPARE(p.adjustments[0].field, "output.quality");
    }

    // Members nobody reads are left out and named by their path; the rest still loads. The
    // window says in its log what it left out (the CLI refuses such a file: tst_run_settings).
    void unknown_members_reported() {
        // Holds five unknown members at three depths: top level, a layer kind, a layer key and two
        // output keys. "out_dir" counts as unknown because presets do not carry the folder.
        const QByteArray json = R"({
            "comment": "shoot of May",
            "layers": {"halo": {"size": 3},
                       "text_watermark": {"bold": true, "font_size": 40, "glow": 2}},
            "output": {"out_dir": "/elsewhere", "format": "png", "threads": 8}})";
        const preset::Preset p = preset::from_json(parse(json));
        QCOMPARE(params_json::params_to_json(p.layers),
                 parse(R"({"text_watermark": {"font_size": 40}})"));
        QCOMPARE(p.output.format, std::optional(u"png"_s));
        // Output fields the file does not give stay unset rather than taking defaults.
        QVERIFY(!p.output.naming && !p.output.quality && !p.output.dup_policy);
        // Unknown members are not adjustments, so they add nothing to this list.
        QVERIFY(p.adjustments.empty());
        QStringList unknown;
        for (const preset::Unknown& u : p.unknown)
            unknown << u.message();
        // "bold" is a key of the free text, which the engine ignores for the text watermark.
        QCOMPARE(unknown, (QStringList{"comment: unknown key", "layers.halo: unknown layer kind",
                                       "layers.text_watermark.glow: unknown key",
                                       "output.out_dir: unknown key",
                                       "output.threads: unknown key"}));

        // Loading through the window logs each unknown member, in the order from_json listed them,
        // before any other line.
        MainWindow w;
        const QString file = testutil::write_bytes(path("unknown.json"), json);
        QVERIFY(w.load_preset_file(file));
        const QStringList lines = w.log_panel->log_box->toPlainText().split('\n');
        // Only the first five lines are compared because the "Preset loaded" line follows them.
        QCOMPARE(lines.mid(0, 5),
                 (QStringList{"[Preset] Unknown setting, left out: comment",
                              "[Preset] Unknown layer kind, left out: layers.halo",
                              "[Preset] Unknown setting, left out: layers.text_watermark.glow",
                              "[Preset] Unknown setting, left out: output.out_dir",
                              "[Preset] Unknown setting, left out: output.threads"}));
        // The known value still reaches the panel despite the unknown members beside it.
        QCOMPARE(w.layers->panel_text->spin_size->value(), 40);
    }

    // Each row is checked against two readers: preset::load, which the window uses, and
    // load_params_file, which the CLI uses. An empty column means no error is expected.
    void files_by_shape_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("window");    // what load() says: "" or part of the error
        QTest::addColumn<QString>("params");    // what load_params_file() says
        QTest::addColumn<QByteArray>("layers"); // what load() reads
        QTest::newRow("not JSON") << "{\"layers\": "_ba
                                  << "invalid JSON"
                                  << "invalid JSON" << QByteArray();
        QTest::newRow("an array") << "[1, 2]"_ba
                                  << "expected a JSON object"
                                  << "expected a JSON object" << QByteArray();
        // Both readers accept a UTF-8 byte-order mark before the JSON.
        QTest::newRow("preset with a byte-order mark")
            << "\xEF\xBB\xBF{\"layers\": {\"sticker\": {\"scale_percent\": 40}}}"_ba
            << ""
            << ""
            << R"({"sticker": {"scale_percent": 40}})"_ba;
        // A plain --params file: the window reads it leniently, the CLI as it always has.
        QTest::newRow("plain layers with an unknown key")
            << R"({"sticker": {"scale_percent": 500, "shade": 1}})"_ba
            << ""
            << "sticker.shade: unknown key"
            << R"({"sticker": {"scale_percent": 100}})"_ba;
        // A misspelt kind is dropped by the window reader and refused by the CLI reader. The known
        // sticker is still read by the window.
        QTest::newRow("preset with a misspelt layer kind")
            << R"({"layers": {"text_watermrk": {}, "sticker": {"scale_percent": 40}}})"_ba
            << ""
            << "layers.text_watermrk: unknown layer kind"
            << R"({"sticker": {"scale_percent": 40}})"_ba;
        // A session file's extra "window" member is accepted by both readers, and only its layers
        // are taken.
        QTest::newRow("session file")
            << R"({"layers": {"sticker": {}}, "window": {"out_dir": "/x"}})"_ba << "" << ""
            << R"({"sticker": {}})"_ba;
    }
    // outcome() calls a reader on the file and returns its error text, or an empty string. An
    // error that does not start with the file path gets a "(file not named)" prefix. That prefix
    // appears in the failure message but does not fail a row on its own.
    void files_by_shape() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, window);
        QFETCH(QString, params);
        QFETCH(QByteArray, layers);
        const QString file = path("shape.json");
        testutil::write_bytes(file, bytes);
        const auto outcome = [&](auto read) -> QString {
            try {
                read(file);
                return {};
            } catch (const params_json::ParamsError& e) {
                const QString what = QString::fromUtf8(e.what());
                return what.startsWith(file + ": ") ? what : "(file not named) " + what;
            }
        };
        const QString w = outcome(preset::load);
        QVERIFY2(window.isEmpty() ? w.isEmpty() : w.contains(window), qPrintable(w));
        const QString c = outcome(preset::load_params_file);
        QVERIFY2(params.isEmpty() ? c.isEmpty() : c.contains(params), qPrintable(c));
        // The layers are only compared for rows that expect load() to succeed. A load that throws
        // here would end the test with an exception.
        if (!layers.isEmpty())
            QCOMPARE(params_json::params_to_json(preset::load(file).layers), parse(layers));
    }

    void save_writes_whole_file_or_nothing() {
        const QString file = path("saved.json");
        // The old content is longer than the new, so any leftover bytes after the new JSON would
        // make the file fail to parse on load.
        testutil::write_bytes(file, QByteArray(4000, ' ') + "{}"); // longer than what replaces it
        OverlayParams layers{{OverlayKind::Sticker, {}}};
        layers[OverlayKind::Sticker].scale_percent = 40;
        output_options::OutputOptions out = preset::default_output();
        // The folder is set so the check below can prove it is not written.
        out.out_dir = "/not/saved";
        preset::save(file, layers, out);
        const preset::Preset back = preset::load(file);
        QCOMPARE(params_json::params_to_json(back.layers),
                 parse(R"({"sticker": {"scale_percent": 40}})"));
        // The default output values are written out explicitly and read back as set optionals.
        QCOMPARE(back.output.naming, std::optional(u"suffix"_s));
        QCOMPARE(back.output.quality, std::optional(90));
        QVERIFY(!testutil::read_bytes(file).contains("/not/saved"));

        // A folder in the way: the error names it and the folder is untouched.
        QVERIFY(QDir(_dir.path()).mkpath("taken.json/inside"));
        QVERIFY_THROWS_EXCEPTION(preset::PresetError,
                                 preset::save(path("taken.json"), layers, out));
        QVERIFY(QFileInfo(path("taken.json/inside")).isDir());
        // Missing parent folders are not created: save throws and "no" does not exist afterwards.
        QVERIFY_THROWS_EXCEPTION(preset::PresetError,
                                 preset::save(path("no/such/dir/p.json"), layers, out));
        QVERIFY(!QFileInfo::exists(path("no")));
    }

    // ---- the window ----------------------------------------------------------------------

    // The preset's layer keys and ranges are the panels' own: a panel that changes a range or
    // a key without the preset format following fails here.
    void controls_match_the_panels() {
        MainWindow w;
        // Every panel's parameters are written as a sticker only to get the key names params_json
        // uses. This assumes key names do not depend on the layer kind.
        const auto keys = [](const LayerParams& p) {
            return params_json::params_to_json({{OverlayKind::Sticker, p}})["sticker"]
                .toObject()
                .keys();
        };
        const std::map<OverlayKind, BasePanel*> panels = {
            {OverlayKind::TextWatermark, w.layers->panel_text},
            {OverlayKind::ImageWatermark, w.layers->panel_image},
            {OverlayKind::Sticker, w.layers->panel_sticker},
            {OverlayKind::FreeText, w.layers->panel_free}};
        for (const auto& [kind, panel] : panels) {
            QStringList control_keys;
            for (const preset::Control& c : preset::controls(kind))
                control_keys << c.key;
            std::sort(control_keys.begin(), control_keys.end());
            // In "% of photo" and on the shorter side the panel sends the other keys.
            QStringList sent = keys(panel->collect());
            panel->set_sizes_in_percent(true);
            if (auto* file = qobject_cast<ImageFilePanel*>(panel))
                file->set_scale_basis("shorter_side");
            sent += keys(panel->collect());
            sent.removeDuplicates();
            std::sort(sent.begin(), sent.end());
            QCOMPARE(control_keys, sent);
            // The panel is switched back to pixel units before the next kind is checked.
            panel->set_sizes_in_percent(false);
        }
        // Looks up a control's range by key. A key the controls lack gives {-1, -1}, so its
        // comparison fails and names it.
        const auto range = [](OverlayKind kind, const char* key) {
            for (const preset::Control& c : preset::controls(kind))
                if (QLatin1String(c.key) == QLatin1String(key)) return std::pair{c.min, c.max};
            return std::pair{-1.0, -1.0};
        };
        const auto spin = [](QSpinBox* s) {
            return std::pair<double, double>(s->minimum(), s->maximum());
        };
        const auto slider = [](QSlider* s) {
            return std::pair<double, double>(s->minimum(), s->maximum());
        };
        using K = OverlayKind;
        QCOMPARE(range(K::TextWatermark, "font_size"), spin(w.layers->panel_text->spin_size));
        QCOMPARE(range(K::TextWatermark, "opacity"), slider(w.layers->panel_text->slider_opacity));
        QCOMPARE(range(K::TextWatermark, "rotation"), spin(w.layers->panel_text->spin_rotation));
        QCOMPARE(range(K::TextWatermark, "tile_spacing"), spin(w.layers->panel_text->spin_spacing));
        QCOMPARE(range(K::TextWatermark, "margin"), spin(w.layers->panel_text->spin_margin));
        QCOMPARE(range(K::ImageWatermark, "scale_percent"), slider(w.layers->panel_image->slider_scale));
        QCOMPARE(range(K::ImageWatermark, "opacity"), slider(w.layers->panel_image->slider_opacity));
        QCOMPARE(range(K::ImageWatermark, "rotation"), spin(w.layers->panel_image->spin_rotation));
        QCOMPARE(range(K::ImageWatermark, "margin"), spin(w.layers->panel_image->spin_margin));
        QCOMPARE(range(K::Sticker, "scale_percent"), slider(w.layers->panel_sticker->slider_scale));
        QCOMPARE(range(K::Sticker, "rotation"), spin(w.layers->panel_sticker->spin_rotation));
        QCOMPARE(range(K::FreeText, "font_size"), spin(w.layers->panel_free->spin_size));
        QCOMPARE(range(K::FreeText, "rotation"), spin(w.layers->panel_free->spin_rotation));
        const auto percent = [](QDoubleSpinBox* s) {
            return std::pair(s->minimum(), s->maximum());
        };
        QCOMPARE(range(K::TextWatermark, "font_size_percent"),
                 percent(w.layers->panel_text->spin_size_percent));
        QCOMPARE(range(K::TextWatermark, "tile_spacing_percent"),
                 percent(w.layers->panel_text->spin_spacing_percent));
        QCOMPARE(range(K::ImageWatermark, "margin_percent"),
                 percent(w.layers->panel_image->spin_margin_percent));
        // Gives the text limit of the "content" control, or -1 when the kind has none, so it must
        // match the panel's MAX_CHARS constant.
        const auto chars = [](OverlayKind kind) {
            for (const preset::Control& c : preset::controls(kind))
                if (QLatin1String(c.key) == QLatin1String("content")) return c.max_chars;
            return -1;
        };
        QCOMPARE(chars(K::TextWatermark), TextWatermarkPanel::MAX_CHARS);
        QCOMPARE(chars(K::FreeText), FreeTextPanel::MAX_CHARS);
        // preset::default_output must match a fresh window's output controls, otherwise a file
        // that leaves fields out would load differently from a new window.
        QCOMPARE(preset::to_json({}, preset::default_output())["output"].toObject(),
                 preset::to_json({}, window_output(w))["output"].toObject());
    }

    void menu_beside_help() {
        MainWindow w;
        QVERIFY(w.btn_presets);
        QCOMPARE(w.btn_presets->text(), "Presets");
        auto* bar = w.btn_help->parentWidget()->layout();
        QCOMPARE(bar->indexOf(w.btn_presets), bar->indexOf(w.btn_help) + 1);
        QStringList entries;
        for (QAction* a : w.btn_presets->menu()->actions())
            entries << a->text();
        // The empty entry is the menu's separator between the file actions and Reset.
        QCOMPARE(entries, (QStringList{"Save Preset…", "Load Preset…", "", "Reset to defaults"}));
    }

    // Saved through the menu, loaded into a fresh window through the menu: every control comes
    // back, the panels stay silent while they are set, and the window refreshes once.
    void save_and_load_through_the_menu() {
        // Window a saves every changed control through the menu. Window b then loads them through
        // the menu and must match, except for the folder.
        MainWindow a;
        change_everything(a, _logo);
        const QString file = path("menu.json");
        QString asked_title, asked_filter;
        // The seam stands in for the save dialog, records its title and filter, and returns the
        // file's path.
        dialogs::seam().save_file = [&](QWidget*, const QString& t, const QString&,
                                        const QString& f) {
            asked_title = t;
            asked_filter = f;
            return file;
        };
        // Menu entry 0 is Save, entry 1 is Load, and the last entry is Reset, as menu_beside_help
        // lists.
        a.btn_presets->menu()->actions().at(0)->trigger();
        QCOMPARE(asked_title, "Save preset");
        QCOMPARE(asked_filter, "Presets (*.json)");
        QVERIFY(a.log_panel->log_box->toPlainText().endsWith("Preset saved: " + file));

        MainWindow b;
        // This folder must survive the load, because presets do not carry it.
        b.output->edt_outdir->setText("/kept/as/it/is");
        dialogs::seam().open_file = [&](QWidget*, const QString& t, const QString& dir,
                                        const QString&) {
            asked_title = t;
            asked_filter = dir;
            return file;
        };
        // A spy on each panel's changed signal checks that setting the panels from the file emits
        // nothing. Zero counts after the trigger mean the panels stayed silent.
        QList<QSignalSpy*> spies;
        for (BasePanel* p : std::initializer_list<BasePanel*>{b.layers->panel_text, b.layers->panel_image,
                                                              b.layers->panel_sticker, b.layers->panel_free})
            spies << new QSignalSpy(p, &BasePanel::changed);
        b.btn_presets->menu()->actions().at(1)->trigger();
        for (QSignalSpy* s : spies)
            QCOMPARE(s->count(), 0);
        qDeleteAll(spies);
        QCOMPARE(asked_title, "Load preset");
        QCOMPARE(asked_filter, QDir::homePath()); // b had used no preset yet
        QJsonObject expected = window_state(a);
        expected["out_dir"] = "/kept/as/it/is";
        QCOMPARE(window_state(b), expected);
        // Quality is only enabled for formats that use it, and GPS stripping only when metadata is
        // kept. Both must follow the loaded values.
        QVERIFY(b.output->spin_quality->isEnabled());  // JPEG output: the box follows the format
        QVERIFY(b.output->chk_strip_gps->isEnabled()); // metadata kept
        // The scale label must show the loaded value, so the label is refreshed along with the
        // slider.
        QCOMPARE(b.layers->panel_image->lbl_scale->text(), "150");
        QCOMPARE(b.layers->panel_image->pos_mode(), "custom");
        QCOMPARE(b.layers->panel_text->pos_mode(), "grid");
        QVERIFY(b.layers->menu_buttons[2]->text().endsWith(u"\u25CF"_s)); // the marks were refreshed
        QVERIFY(b.log_panel->log_box->toPlainText().endsWith("Preset loaded: " + file));
    }

    // What the file leaves out means what it means to a run: a layer it lacks is switched off, a
    // layer it has is on, and its keys take the engine's defaults, which are the panels' values
    // at start; the output settings take theirs.
    void missing_fields_take_the_defaults() {
        // The fresh window provides the start-up values that a partial file must fall back to.
        MainWindow fresh;
        MainWindow w;
        change_everything(w, _logo);
        const QString file = path("partial.json");
        testutil::write_bytes(file, R"({"layers": {"sticker": {"scale_percent": 70}},
                             "output": {"format": "png"}})");
        QVERIFY(w.load_preset_file(file));
        QJsonObject expected = window_state(fresh);
        QJsonObject layers = expected["layers"].toObject();
        QJsonObject sticker = layers["sticker"].toObject();
        sticker["scale_percent"] = 70;
        sticker["enabled"] = true;
        layers["sticker"] = sticker;
        // The three layers the file does not name are expected switched off, whatever window w had
        // them set to.
        for (const QString kind : {"text_watermark", "image_watermark", "free_text"}) {
            QJsonObject off = layers[kind].toObject();
            off["enabled"] = false;
            layers[kind] = off;
        }
        expected["layers"] = layers;
        // Only "format" changes from the fresh window's output. Every other output field is
        // expected at its default.
        QJsonObject output = expected["output"].toObject();
        output["format"] = "png";
        expected["output"] = output;
        QCOMPARE(window_state(w), expected);
    }

    void bad_file_changes_nothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << "{\"layers\": {"_ba
                                  << "invalid JSON";
        QTest::newRow("not an object") << "[\"preset\"]"_ba
                                       << "expected a JSON object";
        // The good fields before the bad one must not be applied either.
        QTest::newRow("wrong type after good fields")
            << R"({"layers": {"text_watermark": {"font_size": 33},
                              "sticker": {"enabled": "yes"}}})"_ba
            << "sticker.enabled: expected true or false";
        QTest::newRow("unknown output id") << R"({"output": {"dup_policy": "merge"}})"_ba
                                           << "output.dup_policy: expected one of";
        // A null byte array means no file is written, and the empty reason is contained in any
        // text.
        QTest::newRow("missing file") << QByteArray() << "";
    }
    void bad_file_changes_nothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString file = path("bad.json");
        QFile::remove(file);
        // isNull separates the missing-file row from a file that exists but is empty.
        if (!bytes.isNull()) testutil::write_bytes(file, bytes);
        MainWindow w;
        change_everything(w, _logo);
        // The marker line proves that a failed load adds nothing to the log.
        w.log("before");
        const QJsonObject before = window_state(w);
        QString title, text;
        answer_next_box(&title, &text);
        // A failed load shows a box whose text starts with a fixed sentence and then the file's
        // path. Neither the controls nor the log may change.
        QVERIFY(!w.load_preset_file(file));
        QCOMPARE(title, "Preset Not Loaded");
        QVERIFY2(text.startsWith("This file is not a usable preset; nothing was changed.\n\n" +
                                 file + ": "),
                 qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QCOMPARE(window_state(w), before);
        QCOMPARE(w.log_panel->log_box->toPlainText(), "before");
    }

    void out_of_range_clamped_and_logged() {
        MainWindow w;
        const QString file = path("range.json");
        testutil::write_bytes(
            file,
            QJsonDocument(
                QJsonObject{
                    {"layers",
                     QJsonObject{{"text_watermark",
                                  QJsonObject{{"font_size", 500}, {"content", QString(60, 'x')}}},
                                 {"sticker", QJsonObject{{"scale_percent", 150}}}}},
                    {"output", QJsonObject{{"quality", 0}}}})
                .toJson());
        // Four fields are clamped or cut. Each shows in its control and in one log line, in
        // from_json's order, before "Preset loaded".
        QVERIFY(w.load_preset_file(file));
        QCOMPARE(w.layers->panel_text->spin_size->value(), 200);
        QCOMPARE(w.layers->panel_text->edt_content->toPlainText(), QString(50, 'x'));
        QCOMPARE(w.layers->panel_sticker->slider_scale->value(), 100);
        QCOMPARE(w.output->spin_quality->value(), 1);
        QCOMPARE(
            w.log_panel->log_box->toPlainText().split('\n'),
            (QStringList{"[Preset] layers.text_watermark.content: text cut to its first 50 "
                         "characters",
                         "[Preset] layers.text_watermark.font_size: 500 is out of range, 200 "
                         "used",
                         "[Preset] layers.sticker.scale_percent: 150 is out of range, 100 used",
                         "[Preset] output.quality: 0 is out of range, 1 used",
                         "Preset loaded: " + file}));
    }

    // A file that has gone is kept, as the panel keeps one deleted after it was chosen; a font
    // that is not installed cannot be shown, so the panel's own font stays.
    void missing_files_and_fonts() {
        // The fresh window gives the font index the free-text panel starts with.
        MainWindow fresh;
        MainWindow w;
        const QString file = path("gone.json");
        testutil::write_bytes(file, R"({"layers": {
            "image_watermark": {"enabled": true, "path": "/nowhere/logo.png"},
            "free_text": {"font_path": "/nowhere/font.ttf", "content": "Hi"}}})");
        QVERIFY(w.load_preset_file(file));
        QCOMPARE(w.layers->panel_image->edt_path->text(), "/nowhere/logo.png");
        QVERIFY(w.layers->panel_image->chk_enable->isChecked());
        // The missing path is kept both in the field and in what the panel sends to a run.
        QCOMPARE(w.layers->panel_image->collect().path, std::optional(u"/nowhere/logo.png"_s));
        QCOMPARE(w.layers->panel_free->cmb_font->currentIndex(),
                 fresh.layers->panel_free->cmb_font->currentIndex());
        const QStringList lines = w.log_panel->log_box->toPlainText().split('\n');
        QVERIFY(lines.contains("[Preset] Overlay file not found, kept: /nowhere/logo.png"));
        // The font line is only expected when the font list has entries to keep.
        if (w.layers->panel_free->cmb_font->count() > 0)
            QVERIFY(lines.contains("[Preset] Font not in the list, " +
                                   w.layers->panel_free->cmb_font->currentText() +
                                   " kept: /nowhere/font.ttf"));
    }

    // A save into a folder that does not exist shows "Preset Not Saved" with the path first and
    // logs nothing.
    void save_failure_is_reported() {
        MainWindow w;
        QString title, text;
        answer_next_box(&title, &text);
        const QString file = path("no/such/folder/p.json");
        QVERIFY(!w.save_preset_file(file));
        QCOMPARE(title, "Preset Not Saved");
        QVERIFY2(text.startsWith(file + ": "), qPrintable(text));
        QVERIFY(w.log_panel->log_box->toPlainText().isEmpty());
    }

    // ---- tessarin-cli --------------------------------------------------------------------

    void cli_takes_the_preset_output_data() {
        // The preset asks for prefix naming and PNG, which names the output "new_in.png". Each
        // flag overrides one of those two settings.
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("expected");
        QTest::newRow("preset settings") << QStringList{} << "new_in.png";
        QTest::newRow("flag wins") << QStringList{"--format", "jpeg"} << "new_in.jpg";
        QTest::newRow("flag wins over naming")
            << QStringList{"--naming", "sequence"} << "Image_0001.png";
    }
    void cli_takes_the_preset_output() {
        QFETCH(QStringList, flags);
        QFETCH(QString, expected);
        const QString input = path("in.bmp");
        QVERIFY(testutil::write_fixture(input, 16, 12));
        const QString file = path("cli.json");
        // The sticker scale of 300 is above its range, and the CLI must report it on stderr rather
        // than refuse the file.
        testutil::write_bytes(file, R"({"layers": {"text_watermark": {"enabled": false},
                                        "sticker": {"scale_percent": 300}},
                             "output": {"naming": "prefix", "format": "png"}})");
        QTemporaryDir out;
        // Flags come after the preset's --params, so what the test checks is flag against preset,
        // not an order of flags.
        const CliRun r = run_cli(QStringList{"batch", "--params", file, "--out", out.path()} +
                                 flags + QStringList{input});
        QCOMPARE(r.exit_code, 0);
        QVERIFY2(r.err.contains("layers.sticker.scale_percent: 300 is out of range, 100 used"),
                 qPrintable(r.err));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{expected});
    }

    // A preset saved in the window and run by tessarin-cli writes the very files the window's
    // own run writes from the same panels and output settings.
    void window_preset_reproduced_by_cli() {
        // Three inputs of different formats and sizes, in a subfolder of their own.
        const QStringList inputs = {path("run/a.png"), path("run/b.jpg"), path("run/c.bmp")};
        QVERIFY(QDir(_dir.path()).mkpath("run"));
        QVERIFY(testutil::write_fixture(inputs[0], 300, 200, QColor(20, 90, 160)));
        QVERIFY(testutil::write_fixture(inputs[1], 240, 320, QColor(200, 180, 40)));
        QVERIFY(testutil::write_fixture(inputs[2], 180, 180, QColor(60, 60, 60)));
        MainWindow w;
        change_everything(w, _logo);
        w.layers->panel_text->chk_tile->setChecked(false);
        const QString file = path("run.json");
        QVERIFY(w.save_preset_file(file));

        // The window's own run: its list, its output controls, its Start.
        QTemporaryDir window_out;
        w.images->add(inputs);
        w.output->edt_outdir->setText(window_out.path());
        int boxes = 0;
        // The summary box at the end of a run is answered No and counted. Exactly one box must
        // appear within the wait.
        dialogs::seam().exec_box = [&boxes](QMessageBox&) {
            ++boxes;
            return int(QMessageBox::No);
        };
        // The run does not block: Start is disabled at once and enabled again only after the
        // summary box, which the wait of 120000 ms covers.
        w.start_processing();
        QVERIFY(!w.btn_start->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(boxes, 1, 120000); // the summary at the end
        QVERIFY(w.btn_start->isEnabled());

        QTemporaryDir cli_out;
        const CliRun r =
            run_cli(QStringList{"batch", "--params", file, "--out", cli_out.path()} + inputs);
        QCOMPARE(r.exit_code, 0);

        const QStringList names = QDir(window_out.path()).entryList(QDir::Files);
        // Sequence naming and JPEG come from change_everything. Both runs must write these three
        // names.
        QCOMPARE(names, (QStringList{"Image_0001.jpg", "Image_0002.jpg", "Image_0003.jpg"}));
        QCOMPARE(QDir(cli_out.path()).entryList(QDir::Files), names);
        // The files must be byte for byte the same, not just have equal pixels.
        for (const QString& name : names)
            QVERIFY2(testutil::read_bytes(window_out.filePath(name)) ==
                         testutil::read_bytes(cli_out.filePath(name)),
                     qPrintable(name));
        // The credits of Output Settings are in them.
        const vips::VImage written = testutil::decode_written(window_out.filePath(names.first()));
        // libvips shows the field as the text followed by " (", the same form holds() tests for in
        // the metadata test.
        QVERIFY(QString::fromUtf8(written.get_string("exif-ifd0-Artist")).startsWith("Ana Lima ("));
    }

    // The window's settings, output folder and size come back at the next start; "Reset to
    // defaults" forgets them; an unreadable session file is reported and changes nothing.
    void session_comes_back() {
        // Removing the session file first makes restore_session find nothing, whatever an earlier
        // run left.
        QFile::remove(session::path());
        // The defaults come from a temporary window, which is destroyed at the end of this
        // statement.
        const QJsonObject defaults = window_state(*std::make_unique<MainWindow>());
        QJsonObject used;
        {
            MainWindow a;
            a.restore_session(); // nothing to restore yet
            QCOMPARE(window_state(a), defaults);
            change_everything(a, _logo);
            a.output->edt_outdir->setText("/photos/out");
            QVERIFY(!a.strip->chk_subfolders->isChecked());
            // Listing subfolders belongs to the session, not to the preset state compared here, so
            // it is checked separately.
            a.strip->chk_subfolders->setChecked(true); // how folders are listed: the session's
            a.resize(1234, 700);
            used = window_state(a);
            // Saving a preset records its folder, which Load Preset later opens in.
            QVERIFY(a.save_preset_file(path("session_kept.json")));
            a.close();
        }
        QVERIFY(QFileInfo::exists(session::path()));
        MainWindow b;
        b.restore_session();
        QCOMPARE(window_state(b), used);
        // Load Preset opens where the last session kept its preset.
        QString opened_at;
        dialogs::seam().open_file = [&](QWidget*, const QString&, const QString& dir,
                                        const QString&) {
            opened_at = dir;
            return QString();
        };
        b.load_preset();
        // The open dialog starts in the folder of the preset the last session saved. The empty
        // answer cancels the load.
        QCOMPARE(opened_at, QFileInfo(path("session_kept.json")).absolutePath());
        QCOMPARE(b.size(), QSize(1234, 700));
        QVERIFY(b.strip->chk_subfolders->isChecked());
        // Restoring a session records no undo step.
        QCOMPARE(b.history->count(), 0); // undo does not lead back to the defaults

        const QList<QAction*> menu = b.btn_presets->menu()->actions();
        QCOMPARE(menu.last()->text(), "Reset to defaults");
        // Asked first; No changes nothing.
        QString asked;
        // The answer is captured by reference, so the same seam gives No first and then Yes.
        QMessageBox::StandardButton answer = QMessageBox::No;
        dialogs::seam().exec_box = [&](QMessageBox& box) {
            asked = box.windowTitle();
            return int(answer);
        };
        menu.last()->trigger();
        QCOMPARE(asked, "Reset to Defaults");
        // Answering No keeps both the session file and the current state.
        QVERIFY(QFileInfo::exists(session::path()));
        QCOMPARE(window_state(b), used);
        answer = QMessageBox::Yes;
        menu.last()->trigger();
        // Resetting deletes the session file, restores the defaults, logs a line and records one
        // undo step.
        dialogs::reset();
        QVERIFY(!QFileInfo::exists(session::path()));
        QCOMPARE(window_state(b), defaults);
        QVERIFY(b.log_panel->log_box->toPlainText().endsWith("Settings reset to defaults"));
        // One step brings back the layers and the output settings, the folder too.
        QCOMPARE(b.history->count(), 1);
        b.undo();
        QCOMPARE(window_state(b), used);
        b.redo();
        QCOMPARE(window_state(b), defaults);

        // A session holding a value of the wrong type is not restored at all: window c keeps the
        // defaults and logs a line naming the field.
        testutil::write_bytes(session::path(), R"({"output": {"quality": "high"}})");
        MainWindow c;
        c.restore_session();
        QCOMPARE(window_state(c), defaults);
        QVERIFY2(c.log_panel->log_box->toPlainText().startsWith("Last session's settings not restored: ") &&
                     c.log_panel->log_box->toPlainText().contains("output.quality"),
                 qPrintable(c.log_panel->log_box->toPlainText()));

        // What a session holds that this version does not know is left out and said; the rest
        // is restored.
        testutil::write_bytes(session::path(),
                              R"({"output": {"quality": 80, "qualty": 70},
                                  "layers": {"text_watermrk": {"enabled": true}}})");
        // Unknown keys in a session are left out and logged, while the known quality of 80 is
        // applied.
        MainWindow d;
        d.restore_session();
        QCOMPARE(d.output->options().quality, 80);
        const QString log = d.log_panel->log_box->toPlainText();
        QVERIFY2(log.contains("Last session's unknown setting left out: output.qualty") &&
                     log.contains("Last session's unknown setting left out: layers.text_watermrk"),
                 qPrintable(log));
        // The session file is removed so no later test or run restores this one.
        QFile::remove(session::path());
    }
};

TESSARIN_TEST_MAIN(TestPresets)
#include "tst_presets.moc"
