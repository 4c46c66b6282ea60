// SPDX-License-Identifier: MIT
// Per-photo adjustments: what an adjustment holds and how it goes onto the layers of every
// photo, the window's "This photo" mode with its strip marks, photo buttons and undo steps,
// adjustments following their photos, the session, presets, the strict reader, plan lines and
// --adjust.
#include "app/i18n.h"
#include "app/run_settings.h"
#include "app/session.h"
#include "batch/run_plan.h"
#include "model/adjustment.h"
#include "model/params_json.h"
#include "testutil.h"
#include "testutil_cli.h"
#include "testutil_fixtures.h"
#include "testutil_window.h"
#include "ui/adjust/adjust_bar.h"
#include "ui/dialogs.h"
#include "ui/image_list/image_list.h"
#include "ui/image_panels.h"
#include "ui/layers/layer_editor.h"
#include "ui/layers/layer_history.h"
#include "ui/main_window.h"
#include "ui/preview_control/preview_controller.h"
#include "ui/text_panels.h"
#include "ui/thumb_strip.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Mode = PhotoAdjustments::Mode;

namespace {

OverlayParams parsed(const QByteArray& json) {
    return params_json::params_from_json(QJsonDocument::fromJson(json).object());
}

QByteArray json_of(const OverlayParams& params) {
    return QJsonDocument(params_json::params_to_json(params)).toJson(QJsonDocument::Compact);
}

QByteArray json_of(const adjustment::Adjustments& all) {
    return QJsonDocument(run_settings::adjustments_to_json(all)).toJson(QJsonDocument::Compact);
}

using Run = testutil::CliResult;

// Relative arguments such as p.json, adj.json and out resolve against cwd, here the temporary
// folder.
Run run_cli(const QStringList& args, const QString& cwd) {
    return testutil::run_cli_in(args, cwd);
}

} // namespace

class TestPhotoAdjustments : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;
    // The names c, a, b are written in that order, so sorting by name gives _photos[1],
    // _photos[2], _photos[0], as checked in adjustment_follows_its_photo.
    QStringList _photos; // listed in this order, named so that sorting by name moves the first last
    QString _logo;

    QString path(const QString& name) const { return _tmp.filePath(name); }

    // A window with the three photos, the logo layer on, the first photo selected.
    std::unique_ptr<MainWindow> window() {
        auto w = std::make_unique<MainWindow>();
        w->images->add(_photos);
        // The panels are touched only after the window has settled; otherwise there is no state to
        // read or set.
        if (!testutil::settle(*w)) qFatal("the window did not settle");
        ImageWatermarkPanel* logo = w->layers->panel_image;
        logo->edt_path->setText(_logo);
        logo->chk_enable->setChecked(true);
        w->previews->refresh();
        // History is cleared after the logo is switched on, so a test that counts undo steps sees
        // only its own.
        w->history->clear();
        return w;
    }
    static void select(MainWindow& w, const QString& photo) {
        w.select_image(photo);
        w.previews->refresh();
    }
    // The logo dragged on the canvas to (fx, fy), then released.
    static void move_logo(MainWindow& w, double fx, double fy) {
        // A drag begins before the move, so the move and its refresh form one gesture on the named
        // layer.
        w.previews->on_drag_begin("image_watermark");
        w.previews->on_move("image_watermark", fx, fy);
        w.previews->refresh();
    }
    static void set_text(MainWindow& w, const QString& text) {
        w.layers->panel_text->edt_content->setPlainText(text);
        w.previews->refresh();
    }

private slots:
    void initTestCase() {
        i18n::use_language(i18n::LANG_EN);
        // Sides are 90, 30 and 60 pixels with one shared colour, so the photos differ only in size
        // and name.
        const QList<std::pair<QString, int>> made = {{"c.png", 90}, {"a.png", 30}, {"b.png", 60}};
        for (const auto& [name, side] : made) {
            QVERIFY(testutil::write_fixture(path(name), side, side, QColor(90, 140, 200)));
            _photos << path(name);
        }
        _logo = path("logo.png");
        QVERIFY(testutil::write_fixture(_logo, 12, 12, QColor(240, 30, 30)));
    }
    // Resetting dialogs before each test keeps an exec_box answer set by one test from answering
    // boxes in the next.
    void init() { dialogs::reset(); }

    // The keys of an adjustment go onto the batch layers; a size in one unit puts its twin in
    // the other aside.
    void adjustment_goes_onto_the_batch_data() {
        QTest::addColumn<QByteArray>("batch");
        QTest::addColumn<QByteArray>("changed");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("its keys replace, the rest stays")
            << R"({"text_watermark": {"content": "A", "position": "br"}})"_ba
            << R"({"text_watermark": {"position": "tl"}})"_ba
            << R"({"text_watermark": {"content": "A", "position": "tl"}})"_ba;
        // The batch's font_size_percent 2.5 gives way to font_size 40, while margin_percent 1
        // stays because the change names no margin.
        QTest::newRow("pixels put the batch's percent aside")
            << R"({"text_watermark": {"font_size_percent": 2.5, "margin_percent": 1}})"_ba
            << R"({"text_watermark": {"font_size": 40}})"_ba
            << R"({"text_watermark": {"font_size": 40, "margin_percent": 1}})"_ba;
        QTest::newRow("percent puts the batch's pixels aside")
            << R"({"free_text": {"margin": 20, "tile_spacing": 90}})"_ba
            << R"({"free_text": {"margin_percent": 3, "tile_spacing_percent": 8}})"_ba
            << R"({"free_text": {"margin_percent": 3, "tile_spacing_percent": 8}})"_ba;
        // A layer absent from the batch is added whole from the change.
        QTest::newRow("a layer the batch lacks")
            << R"({"text_watermark": {"content": "A"}})"_ba
            << R"({"sticker": {"enabled": true, "path": "s.png"}})"_ba
            << R"({"text_watermark": {"content": "A"}, "sticker": {"enabled": true, "path": "s.png"}})"_ba;
    }
    void adjustment_goes_onto_the_batch() {
        QFETCH(QByteArray, batch);
        QFETCH(QByteArray, changed);
        QFETCH(QByteArray, expected);
        // Both sides go through json_of, so equal params compare equal whatever order their keys
        // were built in.
        QCOMPARE(json_of(adjustment::apply(parsed(batch), parsed(changed))),
                 json_of(parsed(expected)));
    }

    // An edit adds what it changed to what the photo had changed before.
    void adjustment_keeps_what_was_changed_data() {
        QTest::addColumn<QByteArray>("had");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QByteArray>("expected");
        // shown is what the panels held before the edit; each row's after is what they hold once
        // the edit is made.
        const QByteArray shown = R"({"text_watermark": {"content": "A", "font_size": 40,
            "margin": 30}, "image_watermark": {"scale_percent": 30,
            "scale_basis": "shorter_side"}})"_ba;
        // font_size went from 40 to 50 and is added to the earlier content "mine". margin stayed
        // at 30, so it is not recorded.
        QTest::newRow("a new key joins the old ones")
            << R"({"text_watermark": {"content": "mine"}})"_ba << shown
            << R"({"text_watermark": {"content": "A", "font_size": 50, "margin": 30},
                  "image_watermark": {"scale_percent": 30, "scale_basis": "shorter_side"}})"_ba
            << R"({"text_watermark": {"content": "mine", "font_size": 50}})"_ba;
        // After the switch, the held pixel font_size 44 is dropped and both percent keys are taken
        // in.
        QTest::newRow("the unit switched: percent keys in, pixel keys out")
            << R"({"text_watermark": {"font_size": 44}})"_ba << shown
            << R"({"text_watermark": {"content": "A", "font_size_percent": 2, "margin_percent": 1.5},
                  "image_watermark": {"scale_percent": 30, "scale_basis": "shorter_side"}})"_ba
            << R"({"text_watermark": {"font_size_percent": 2, "margin_percent": 1.5}})"_ba;
        // A scale_basis that disappears between before and after is recorded explicitly as
        // "width".
        QTest::newRow("the scale basis back to the width is said")
            << "{}"_ba << shown
            << R"({"text_watermark": {"content": "A", "font_size": 40, "margin": 30},
                  "image_watermark": {"scale_percent": 30}})"_ba
            << R"({"image_watermark": {"scale_basis": "width"}})"_ba;
        QTest::newRow("nothing changed, nothing held") << "{}"_ba << shown << shown << "{}"_ba;
    }
    void adjustment_keeps_what_was_changed() {
        QFETCH(QByteArray, had);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QByteArray, expected);
        const OverlayParams got =
            adjustment::with_changes(parsed(had), parsed(before), parsed(after));
        QCOMPARE(json_of(got), json_of(parsed(expected)));
        // An adjustment counts as empty exactly when it serializes to {}.
        QCOMPARE(adjustment::is_empty(got), expected == "{}");
    }

    // "This photo": a change on the canvas or in a panel is the photo's alone, only the keys it
    // changed are kept, and a later change for all photos still reaches it elsewhere.
    void this_photo_keeps_only_its_change_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QByteArray>("expected"); // the second photo's adjustment
        QTest::newRow("logo moved on the canvas")
            << "move"
            << R"({"image_watermark": {"pos_mode": "custom", "custom_pos": [0.25, 0.75]}})"_ba;
        QTest::newRow("size typed in the panel")
            << "size" << R"({"text_watermark": {"font_size": 33}})"_ba;
        QTest::newRow("layer switched off on the canvas")
            << "off" << R"({"image_watermark": {"enabled": false}})"_ba;
    }
    void this_photo_keeps_only_its_change() {
        QFETCH(QString, edit);
        QFETCH(QByteArray, expected);
        const auto w = window();
        const OverlayParams batch = w->layers->collect();
        select(*w, _photos[1]);
        // The btn_this click alone must switch the mode, with no call to set_adjust_mode.
        w->adjust_bar->btn_this->click();
        QCOMPARE(w->adjustments->mode(), Mode::ThisPhoto);
        if (edit == "move") {
            move_logo(*w, 0.25, 0.75);
        } else if (edit == "size") {
            w->layers->panel_text->spin_size->setValue(33);
            w->previews->refresh();
        } else {
            w->previews->on_switch_off("image_watermark");
        }
        // Only the keys the edit touched end up in the second photo's adjustment, and the batch
        // layers stay as they were before the edit.
        QCOMPARE(json_of(w->adjustments->adjustments().at(_photos[1])), json_of(parsed(expected)));
        QCOMPARE(w->adjustments->adjustments().size(), size_t(1));
        QCOMPARE(json_of(w->adjustments->batch_layers()), json_of(batch));
        QVERIFY(w->strip->is_adjusted(_photos[1]));
        QVERIFY(!w->strip->is_adjusted(_photos[0]));
        // The reset button shows only while an adjusted photo is selected; selecting the
        // unadjusted first photo hides it again.
        QVERIFY(!w->adjust_bar->btn_reset_photo->isHidden());
        w->select_image(_photos[0]);
        QVERIFY(w->adjust_bar->btn_reset_photo->isHidden());
        // What the review grid calls: the photo selected, in "This photo" mode.
        w->adjust_bar->btn_all->click();
        // edit_photo is called from "All photos" mode; it has to select the photo and switch back
        // to "This photo" itself.
        w->adjustments->edit_photo(_photos[1]);
        QCOMPARE(w->images->current(), _photos[1]);
        QCOMPARE(w->adjustments->mode(), Mode::ThisPhoto);
        // While an adjusted photo is shown, the panels display the batch with its adjustment
        // applied on top.
        QCOMPARE(json_of(w->layers->collect()),
                 json_of(adjustment::apply(batch, parsed(expected))));

        // Back to every photo: the panels show the batch again; a text change reaches all.
        w->adjust_bar->btn_all->click();
        QCOMPARE(json_of(w->layers->collect()), json_of(batch));
        set_text(*w, "For all");
        for (const QString& photo : _photos) {
            const OverlayParams own = w->adjustments->layers_of(photo);
            QCOMPARE(*own.at(OverlayKind::TextWatermark).content, u"For all"_s);
            // Every photo picks up the new text, but only the adjusted one differs from the
            // panels, because its own keys sit over the batch.
            QCOMPARE(json_of(own) == json_of(w->layers->collect()), photo != _photos[1]);
        }
        const OverlayParams second = w->adjustments->layers_of(_photos[1]);
        QCOMPARE(json_of(second),
                 json_of(adjustment::apply(w->layers->collect(), parsed(expected))));
    }

    // Each adjustment, "Reset this photo" and "Apply to all" is one step; undo brings back the
    // batch layers and every adjustment as they were, redo does it again.
    void adjustment_steps_undo_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("edit in this photo") << "edit";
        QTest::newRow("reset this photo") << "reset";
        QTest::newRow("apply to all") << "apply";
        QTest::newRow("remove the adjusted photo") << "remove";
        QTest::newRow("reset to defaults") << "defaults";
    }
    void adjustment_steps_undo() {
        QFETCH(QString, action);
        const auto w = window();
        // The snapshot joins the batch layers and every adjustment, so any change to either makes
        // before and after differ.
        const auto snapshot = [&] {
            return json_of(w->adjustments->batch_layers()) + json_of(w->adjustments->adjustments());
        };
        select(*w, _photos[2]);
        w->set_adjust_mode(Mode::ThisPhoto);
        // For every action except "edit", the photo is adjusted first and the history is then
        // cleared, so the action under test is the only step.
        if (action != "edit") {
            move_logo(*w, 0.1, 0.2);
            w->set_adjust_mode(Mode::AllPhotos);
            w->history->clear();
        }
        const QByteArray before = snapshot();
        // Any confirmation box the action raises is answered Yes, so the action goes through
        // without a user.
        dialogs::seam().exec_box = [](QMessageBox&) { return int(QMessageBox::Yes); };
        if (action == "edit") {
            move_logo(*w, 0.1, 0.2);
        } else if (action == "reset") {
            w->adjust_bar->btn_reset_photo->click();
        } else if (action == "apply") {
            w->adjust_bar->btn_apply_all->click();
            // The moved logo is every photo's now.
            QCOMPARE(*w->layers->panel_image->collect().pos_mode, u"custom"_s);
        } else if (action == "remove") {
            w->remove_path(_photos[2]);
        } else {
            w->reset_to_defaults();
        }
        w->previews->refresh();
        QCOMPARE(w->history->count(), 1);
        // Only "edit" leaves the third photo adjusted; reset, apply to all, removal and defaults
        // each clear its adjustment.
        QCOMPARE(w->adjustments->has_adjustment(_photos[2]), action == "edit");
        QCOMPARE(w->strip->is_adjusted(_photos[2]), action == "edit");
        const QByteArray after = snapshot();
        QVERIFY(after != before);
        // A single undo must restore both halves of the snapshot and flip the strip mark back.
        w->act_undo->trigger();
        QCOMPARE(snapshot(), before);
        QCOMPARE(w->strip->is_adjusted(_photos[2]), action != "edit");
        w->act_redo->trigger();
        QCOMPARE(snapshot(), after);
        QCOMPARE(w->history->count(), 1);
    }

    // Adjustments belong to their photos: sorting keeps them, the language restart's list and a
    // removal take them along.
    void adjustment_follows_its_photo() {
        const auto w = window();
        select(*w, _photos[0]);
        w->set_adjust_mode(Mode::ThisPhoto);
        move_logo(*w, 0.3, 0.3);
        select(*w, _photos[1]);
        QCOMPARE(w->adjustments->photo(), _photos[1]);
        QCOMPARE(*w->layers->panel_image->collect().pos_mode, u"grid"_s); // b shows its own
        move_logo(*w, 0.6, 0.6);
        // Sorting may finish later, so QTRY_COMPARE waits until the order is a, b, c.
        w->images->set_sort_order(ImageList::SortOrder::Name);
        QTRY_COMPARE(w->images->paths(), (QStringList{_photos[1], _photos[2], _photos[0]}));
        w->previews->refresh();
        // Adjustments are keyed by path, so after the reorder each photo still has its own logo
        // position, 0.3 or 0.6.
        for (const auto& [photo, at] : {std::pair{_photos[0], 0.3}, std::pair{_photos[1], 0.6}})
            QCOMPARE(w->adjustments->layers_of(photo).at(OverlayKind::ImageWatermark).custom_pos,
                     std::optional(std::make_pair(at, at)));
        // In "This photo" the panels follow the selection.
        select(*w, _photos[0]);
        QCOMPARE(*w->layers->panel_image->collect().custom_pos, std::make_pair(0.3, 0.3));
        // The selected photo removed: its adjustment goes with it and comes back on undo.
        w->remove_path(_photos[0]);
        QVERIFY(!w->adjustments->has_adjustment(_photos[0]));
        QVERIFY(w->adjustments->has_adjustment(_photos[1]));
        w->undo();
        QVERIFY(w->adjustments->has_adjustment(_photos[0]));
        QCOMPARE(w->images->current(), _photos[0]);
        QCOMPARE(*w->layers->panel_image->collect().custom_pos, std::make_pair(0.3, 0.3));
    }

    // Kept in the session, never in a preset: a preset holds the layers of every photo.
    void session_keeps_them_presets_never() {
        const auto w = window();
        select(*w, _photos[1]);
        w->set_adjust_mode(Mode::ThisPhoto);
        set_text(*w, "Only b");
        // The batch layers are taken before saving, because the preset must match them and hold no
        // trace of "Only b".
        const OverlayParams batch = w->adjustments->batch_layers();
        QVERIFY(w->save_preset_file(path("p.json")));
        QVERIFY(!testutil::read_bytes(path("p.json")).contains("Only b"));
        QCOMPARE(json_of(preset::load(path("p.json")).layers), json_of(batch));

        const PhotoAdjustments::State state = w->adjustments->state();
        // The session stores the batch and the adjustments side by side; reading it back must
        // return both unchanged.
        session::save(path("s.json"), state.batch, preset::default_output(), {}, {}, false,
                      state.adjustments);
        const session::Session back = session::load(path("s.json"));
        QCOMPARE(json_of(back.adjustments), json_of(state.adjustments));
        QCOMPARE(json_of(back.preset.layers), json_of(batch));
        // The CLI reads the session as a preset: the adjustments are no layers of it.
        QCOMPARE(json_of(preset::load_params_file(path("s.json")).layers),
                 json_of(back.preset.layers));

        // A window restoring the session gets them back.
        MainWindow again;
        again.images->add(_photos);
        QVERIFY(testutil::settle(again));
        // The current panels serve as the batch and the loaded adjustments go on top, which must
        // bring back both the strip mark and the text.
        again.adjustments->restore({again.layers->collect(), back.adjustments});
        QVERIFY(again.strip->is_adjusted(_photos[1]));
        QCOMPARE(*again.adjustments->layers_of(_photos[1]).at(OverlayKind::TextWatermark).content,
                 u"Only b"_s);
    }

    // The reader of adjustments is as strict as --params with a preset.
    void strict_reader_data() {
        QTest::addColumn<QByteArray>("json");
        // Each error is matched only as a prefix, so its row names just the start of the message.
        QTest::addColumn<QString>("error"); // empty: read
        QTest::newRow("good") << R"({"a.jpg": {"sticker": {"position": "tl"}}})"_ba << "";
        QTest::newRow("unknown kind")
            << R"({"a.jpg": {"stiker": {"position": "tl"}}})"_ba
            << "adjustments.a.jpg: layers.stiker: unknown layer kind";
        QTest::newRow("unknown key")
            << R"({"a.jpg": {"sticker": {"positon": "tl"}}})"_ba
            << "adjustments.a.jpg: layers.sticker.positon: unknown key";
        QTest::newRow("wrong type") << R"({"a.jpg": {"sticker": {"rotation": "x"}}})"_ba
                                    << "adjustments.a.jpg: layers";
        QTest::newRow("unknown identifier") << R"({"a.jpg": {"sticker": {"position": "xx"}}})"_ba
                                            << "adjustments.a.jpg: layers.sticker.position";
        QTest::newRow("not an object") << R"({"a.jpg": [1]})"_ba
                                       << "adjustments.a.jpg: expected an object";
        // An empty key is refused because an adjustment must belong to a photo path.
        QTest::newRow("no path") << R"({"": {"sticker": {}}})"_ba << "adjustments: a photo without a path";
    }
    void strict_reader() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QString got;
        try {
            run_settings::adjustments_from_json(QJsonDocument::fromJson(json).object());
        } catch (const params_json::ParamsError& e) {
            got = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.isEmpty() ? got.isEmpty() : got.startsWith(error), qPrintable(got));
    }

    // A photo's adjustment rides on its plan line; a plan without any stays version 2.
    void plan_lines_carry_adjustments_data() {
        QTest::addColumn<bool>("adjusted");
        QTest::newRow("none: version 2") << false;
        QTest::newRow("one photo: version 3") << true;
    }
    void plan_lines_carry_adjustments() {
        QFETCH(bool, adjusted);
        QTemporaryDir out;
        output_options::OutputOptions opts = preset::default_output();
        opts.out_dir = out.path();
        adjustment::Adjustments adjust;
        if (adjusted)
            adjust[_photos[1]] = parsed(R"({"sticker": {"path": "logo.png", "enabled": true},
                "free_text": {"content": "tab\there"}})");
        // The working folder is set so that the relative sticker path "logo.png" resolves to
        // _logo, which the parsed plan must hold as an absolute path.
        QDir::setCurrent(_tmp.path());
        const run_plan::Plan plan = run_plan::make_plan(
            _photos, parsed(R"({"text_watermark": {"content": "x"}})"), opts, adjust);
        const QByteArray text = run_plan::to_text(plan);
        // The header reads version 3 only when at least one photo carries an adjustment; otherwise
        // it stays at 2.
        QVERIFY(text.startsWith(adjusted ? "# tessarin-plan 3\n" : "# tessarin-plan 2\n"));
        QVERIFY(text.endsWith("# end\t3\n"));
        const run_plan::Plan back = run_plan::parse(text, "p.tsv");
        QCOMPARE(back.files.size(), size_t(3));
        for (const run_plan::PlannedFile& f : back.files)
            QCOMPARE(adjustment::is_empty(f.adjust), !adjusted || f.seq != 2);
        if (adjusted)
            QCOMPARE(*back.files[1].adjust.at(OverlayKind::Sticker).path, _logo); // absolute
        // Writing the parsed plan again must reproduce the same text byte for byte, including the
        // tab inside the JSON.
        QCOMPARE(run_plan::to_text(back), text);
    }

    void plan_refuses_bad_adjustment_lines_data() {
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("error");
        QTest::newRow("a fourth field in version 2")
            << "2"_ba << "\t{}"_ba << "line 8: expected sequence, source and target";
        QTest::newRow("not JSON") << "3"_ba << "\tnope"_ba << "the adjustment is not a JSON";
        QTest::newRow("unknown key") << "3"_ba << "\t{\"sticker\":{\"sise\":1}}"_ba
                                     << "the adjustment: ";
        QTest::newRow("empty") << "3"_ba << "\t{}"_ba << "the adjustment is empty";
        QTest::newRow("five fields") << "3"_ba << "\t{}\tx"_ba
                                     << "expected sequence, source, target and an adjustment";
    }
    void plan_refuses_bad_adjustment_lines() {
        QFETCH(QByteArray, magic);
        QFETCH(QByteArray, extra);
        QFETCH(QString, error);
        const QByteArray text = "# tessarin-plan " + magic +
                                "\n# out_dir\t/o\n# naming\tsuffix\n# format\tpng\n"
                                "# quality\t90\n# dup_policy\trename\n# params\t{}\n"
                                "1\t/i/a.png\t/o/a_processed.png" +
                                extra + "\n# end\t1\n";
        QString got;
        try {
            run_plan::parse(text, "p.tsv");
        } catch (const run_plan::PlanError& e) {
            got = QString::fromUtf8(e.what());
        }
        QVERIFY2(got.contains(error), qPrintable(got));
    }

    // --adjust: a photo the run does not have and a missing file an adjusted layer needs stop
    // the command before anything is read; with --plan it comes from the plan.
    void cli_refuses_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("adjust");
        QTest::addColumn<QString>("error");
        // The arguments are relative, so p.json, out and a.png resolve inside the temporary folder
        // where run_cli starts.
        const QStringList batch = {"batch", "--params", "p.json", "--out", "out", "a.png"};
        QTest::newRow("not a photo of the run")
            << batch << R"({"b.png": {"sticker": {"position": "tl"}}})"_ba
            << "--adjust: adj.json: b.png is not a photo of the run";
        // "./a.png" names the run's a.png and passes the photo check; the command then stops
        // because the sticker file gone.png does not exist.
        QTest::newRow("file of an adjusted layer")
            << batch << R"({"./a.png": {"sticker": {"enabled": true, "path": "gone.png"}}})"_ba
            << "adj.json: a.png: sticker.path: not found: gone.png";
        QTest::newRow("unknown key")
            << QStringList{"plan", "--params", "p.json", "--out", "out", "a.png"}
            << R"({"a.png": {"sticker": {"colour": [1, 2, 3]}}})"_ba
            << "layers.sticker.colour: unknown key";
        QTest::newRow("with a plan") << QStringList{"batch", "--plan", "p.tsv"} << "{}"_ba
                                     << "--adjust comes from the plan";
    }
    void cli_refuses() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, adjust);
        QFETCH(QString, error);
        // The params file only switches the text layer off, so each failure comes from adj.json
        // alone.
        testutil::write_bytes(path("p.json"), R"({"text_watermark": {"enabled": false}})");
        testutil::write_bytes(path("adj.json"), adjust);
        const Run r = run_cli(args + QStringList{"--adjust", "adj.json"}, _tmp.path());
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        // Exit code 2 with no out folder shows that the command stopped before writing anything.
        QVERIFY(!QFileInfo::exists(path("out")));
    }
};

TESSARIN_TEST_MAIN(TestPhotoAdjustments)
#include "tst_photo_adjustments.moc"
