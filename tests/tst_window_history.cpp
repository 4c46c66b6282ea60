// SPDX-License-Identifier: MIT
// The window's undo history (panel edits, canvas gestures, removals from the list), its
// keyboard shortcuts, arrow-key nudging on the canvas and the question before clearing a long
// list.
#include "app/i18n.h"
#include "model/params_json.h"
#include "testutil.h"
#include "testutil_boxes.h"
#include "testutil_canvas.h"
#include "testutil_window.h"
#include "ui/dialogs.h"
#include "ui/image_panels.h"
#include "ui/image_list/image_list.h"
#include "ui/layers/layer_editor.h"
#include "ui/layers/layer_history.h"
#include "ui/preview_control/preview_controller.h"
#include "ui/main_window.h"
#include "ui/preview_widget.h"
#include "ui/text_panels.h"
#include "ui/thumb_strip.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

namespace {

// Serialises every layer parameter to JSON bytes, so the tests compare the whole layer state at
// once instead of picked fields; equal bytes after an undo mean every parameter came back,
// including fields that only some units write.
QByteArray layer_json(const MainWindow& w) {
    return QJsonDocument(params_json::params_to_json(w.layers->collect())).toJson();
}

// Returns the image list's paths in list order, so the removal tests can check both which files
// remain and where a restored file lands.
QStringList paths(const MainWindow& w) {
    QStringList out;
    for (const ImageRecord& r : w.images->records())
        out << r.path;
    return out;
}

} // namespace

// Each test builds its own MainWindow, but the temporary directory lives as long as the test
// object, so files written by one test or data row stay on disk; every caller therefore picks
// names that no other test uses.
class TestWindowHistory : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;

    // Writes a solid-colour PNG of the given size and returns its path; a failed write stops the
    // whole run through qFatal, because every later check would depend on that file.
    QString image(const QString& name, int w = 60, int h = 40) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString p = _tmp.filePath(name);
        if (!img.save(p, "PNG")) qFatal("cannot write %s", qPrintable(p));
        return p;
    }
    // Writes n images named stem plus a three-digit zero-padded index, e.g. stem "rm" and i = 7
    // give "rm_007.png", so the names sort in the order they were made.
    QStringList images(int n, const QString& stem) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << image(QStringLiteral("%1_%2.png").arg(stem).arg(i, 3, 10, QChar('0')));
        return out;
    }

private slots:
    // Runs before every test function and every data row: English makes titles such as "Clear All"
    // and "Select images" match, and resetting the dialogs undoes any seam that a test replaced.
    void init() {
        i18n::use_language(i18n::LANG_EN);
        dialogs::reset();
    }

    // Each row names one way of editing the text panel; every one must end up as exactly one
    // history step, however many renders it takes.
    void panel_edit_is_one_step_data() {
        QTest::addColumn<QString>("edit");
        QTest::newRow("spin box") << "spin";
        QTest::newRow("check box") << "check";
        QTest::newRow("slider drag") << "slider";
        QTest::newRow("typing with pauses") << "typing";
        // Fields only the "% of photo" unit writes; a history that compared hand-picked fields
        // missed them and recorded nothing.
        QTest::newRow("size in % of photo") << "size percent";
        QTest::newRow("margin in % of photo") << "margin percent";
    }
    void panel_edit_is_one_step() {
        QFETCH(QString, edit);
        MainWindow w;
        TextWatermarkPanel* p = w.layers->panel_text;
        // Switching the unit is itself an edit, so it is rendered and then wiped from the history;
        // the count checked later then holds only the edit under test.
        if (edit.endsWith("percent")) {
            p->set_sizes_in_percent(true);
            w.previews->refresh();
            w.history->clear();
        }
        const QByteArray before = layer_json(w);
        if (edit == "size percent") {
            p->spin_size_percent->setValue(p->spin_size_percent->value() + 1.5);
            w.previews->refresh();
        } else if (edit == "margin percent") {
            p->spin_margin_percent->setValue(p->spin_margin_percent->value() + 0.5);
            w.previews->refresh();
        } else if (edit == "spin") {
            p->spin_size->setValue(77);
            w.previews->refresh();
        } else if (edit == "check") {
            p->chk_tile->setChecked(!p->chk_tile->isChecked());
            w.previews->refresh();
        } else if (edit == "slider") {
            // Renders while the slider is held record nothing; the release records the drag.
            p->slider_opacity->setSliderDown(true);
            for (int v : {60, 50, 40}) {
                p->slider_opacity->setValue(v);
                w.previews->refresh();
            }
            p->slider_opacity->setSliderDown(false);
        } else {
            // Three texts with a render after each must still count as one step, as the later
            // count of 1 requires.
            for (const char* text : {"Hol", "Holiday", "Holiday 2026"}) {
                p->edt_content->setPlainText(text);
                w.previews->refresh();
            }
        }
        const QByteArray after = layer_json(w);
        QVERIFY(after != before);
        QCOMPARE(w.history->count(), 1);
        QVERIFY(w.act_undo->isEnabled());
        // Undo must bring back the exact bytes captured before the edit, leave nothing more to
        // undo and enable redo; redo must then give back the edited bytes.
        w.act_undo->trigger();
        QCOMPARE(layer_json(w), before);
        QVERIFY(!w.act_undo->isEnabled());
        QVERIFY(w.act_redo->isEnabled());
        w.act_redo->trigger();
        QCOMPARE(layer_json(w), after);
        // Undoing also keeps the panels from recording the restored state as a new step.
        w.act_undo->trigger();
        // This render would see the restored state; a count still at 1 and redo still enabled show
        // that it was not recorded as a new step.
        w.previews->refresh();
        QCOMPARE(w.history->count(), 1);
        QVERIFY(w.act_redo->isEnabled());
    }

    // Each of the 120 rotation values is rendered, so each makes its own step; the count must
    // reach 120, undoing all of them must give back the starting rotation and the whole starting
    // JSON, and redoing all must reach 120 again.
    void history_holds_a_hundred_steps() {
        MainWindow w;
        const QByteArray start = layer_json(w);
        const int first = w.layers->panel_text->spin_rotation->value();
        for (int i = 1; i <= 120; ++i) {
            w.layers->panel_text->spin_rotation->setValue(i);
            w.previews->refresh();
        }
        QCOMPARE(w.history->count(), 120);
        for (int i = 0; i < 120; ++i)
            w.undo();
        QCOMPARE(w.layers->panel_text->spin_rotation->value(), first);
        QCOMPARE(layer_json(w), start);
        for (int i = 0; i < 120; ++i)
            w.redo();
        QCOMPARE(w.layers->panel_text->spin_rotation->value(), 120);
    }

    void pending_change_is_undone_first() {
        // A change whose debounced refresh has not run yet is still the newest step.
        MainWindow w;
        w.layers->panel_sticker->spin_rotation->setValue(30);
        w.previews->refresh();
        // No render follows, so this change is still waiting, as is_pending confirms.
        w.layers->panel_sticker->spin_rotation->setValue(60);
        QVERIFY(w.previews->is_pending());
        // The first undo has to catch the waiting 60 and go back to 30; the second then undoes the
        // rendered 30 back to 0.
        w.undo();
        QCOMPARE(w.layers->panel_sticker->spin_rotation->value(), 30);
        w.undo();
        QCOMPARE(w.layers->panel_sticker->spin_rotation->value(), 0);
    }

    void canvas_drag_is_one_step() {
        MainWindow w;
        w.resize(1366, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A photo wider than the canvas, so the preview is scaled down and the drag has to map
        // widget pixels back to photo pixels.
        w.images->add({image("drag.png", 1500, 1000)});
        QVERIFY(testutil::settle(w));
        const QByteArray before = layer_json(w);
        const LayerGeometry g = w.previews->last_geometry().at(OverlayKind::TextWatermark);
        const canvas::Fit f = w.preview->_fit();
        // Maps the layer centre into widget pixels as offset plus position times scale, e.g. ox
        // 10, cx 750 and s 0.5 give x = 385.
        const QPoint centre(qRound(f.ox + g.cx * f.s), qRound(f.oy + g.cy * f.s));
        QTest::mousePress(w.preview, Qt::LeftButton, {}, centre);
        // Five moves of (-20, -10) end at (-100, -50), where the release happens; the press, moves
        // and release must make one step that switches the position from grid to custom, and undo
        // must restore grid.
        for (int step = 1; step <= 5; ++step)
            testutil::mouse_move(*w.preview, centre - QPoint(20 * step, 10 * step));
        QTest::mouseRelease(w.preview, Qt::LeftButton, {}, centre - QPoint(100, 50));
        QCOMPARE(w.layers->panel_text->pos_mode(), QString("custom"));
        QCOMPARE(w.history->count(), 1);
        w.act_undo->trigger();
        QCOMPARE(layer_json(w), before);
        QCOMPARE(w.layers->panel_text->pos_mode(), QString("grid"));
    }

    void nudging_moves_by_photo_pixels() {
        MainWindow w;
        w.resize(1366, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A 2000 pixel wide photo previewed at 1000: one step is half a preview pixel.
        w.images->add({image("nudge.png", 2000, 1000)});
        QVERIFY(testutil::settle(w));
        const LayerGeometry g = w.previews->last_geometry().at(OverlayKind::TextWatermark);
        const canvas::Fit f = w.preview->_fit();
        const QPoint centre(qRound(f.ox + g.cx * f.s), qRound(f.oy + g.cy * f.s));
        QTest::mouseClick(w.preview, Qt::LeftButton, {}, centre);
        QVERIFY(w.preview->hasFocus());
        QCOMPARE(w.layers->panel_text->pos_mode(), QString("grid")); // a click moves nothing
        // A photo 2000 wide rendered 1000 wide: the geometry is in render pixels, so g.cx / 1000
        // is the fraction of the width, and one step adds one photo pixel, 1 / 2000; with g.cx =
        // 500 the new x is 0.5005.
        QTest::keyClick(w.preview, Qt::Key_Right);
        // The first step leaves the grid for a free position, from where the layer was.
        QCOMPARE(w.layers->panel_text->pos_mode(), QString("custom"));
        const auto [fx, fy] = w.layers->panel_text->custom_pos();
        QCOMPARE(fx, g.cx / 1000 + 1.0 / 2000);
        // Shift makes the step ten photo pixels, 10 / 2000 of the width; Up moves one pixel of the
        // 1000-high photo, 1 / 1000 of the height.
        QTest::keyClick(w.preview, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(w.preview, Qt::Key_Up);
        QCOMPARE(w.layers->panel_text->custom_pos().first, fx + 10.0 / 2000);
        QCOMPARE(w.layers->panel_text->custom_pos().second, fy - 1.0 / 1000);
        // Written back as a drag is: the panel, then a full render that moved the layer.
        QVERIFY(w.previews->last_geometry().at(OverlayKind::TextWatermark).cx > g.cx + 4);
        // Nudges in a row settle into one step.
        QCOMPARE(w.history->count(), 1);
        w.undo();
        QCOMPARE(w.layers->panel_text->pos_mode(), QString("grid"));
        // With no layer selected the arrows belong to the strip.
        QTest::keyClick(w.preview, Qt::Key_Escape);
        const QByteArray still = layer_json(w);
        // With no layer selected, Left must leave the layer JSON byte for byte the same.
        QTest::keyClick(w.preview, Qt::Key_Left);
        QCOMPARE(layer_json(w), still);
    }

    void removal_and_clear_all_undo() {
        MainWindow w;
        const QStringList files = images(4, "rm");
        w.images->add(files);
        w.strip->set_selected(files[2]);
        // The removed file is the selected one, so the undo must also restore the selection.
        w.remove_path(files[2]);
        QCOMPARE(paths(w), (QStringList{files[0], files[1], files[3]}));
        // Clearing the three files left is a second step; the undos reverse the two steps newest
        // first.
        w.clear_all();
        QVERIFY(w.images->records().isEmpty());
        w.undo();
        QCOMPARE(paths(w), (QStringList{files[0], files[1], files[3]}));
        w.undo();
        // The second undo puts files[2] back at index 2, not at the end, and the strip must show
        // all four again.
        QCOMPARE(paths(w), files); // back in its place, and selected again
        QCOMPARE(w.strip->selected_path(), files[2]);
        QCOMPARE(w.strip->count(), 4);
        // Redo replays both steps in order, and the strip must be empty in the end.
        w.redo();
        QCOMPARE(paths(w), (QStringList{files[0], files[1], files[3]}));
        w.redo();
        QVERIFY(w.images->records().isEmpty());
        QCOMPARE(w.strip->count(), 0);
    }

    void layer_and_list_steps_share_one_history() {
        MainWindow w;
        const QStringList files = images(2, "mix");
        w.images->add(files);
        // No render follows, so the bold change is still waiting when the removal happens.
        w.layers->panel_free->chk_bold->setChecked(true);
        w.remove_path(files[0]); // the waiting bold change is recorded first
        // The removal is undone first and bold stays set, which shows that the bold change was
        // recorded as the older step.
        w.undo();
        QCOMPARE(paths(w), files);
        QVERIFY(w.layers->panel_free->chk_bold->isChecked());
        w.undo();
        QVERIFY(!w.layers->panel_free->chk_bold->isChecked());
    }

    // The rows sit on either side of the limit: 20 files clear with no question, 21 files ask, and
    // only Yes clears.
    void clear_all_asks_above_twenty_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("20 files, no question") << 20 << int(QMessageBox::No) << false << true;
        QTest::newRow("21 files, answered No") << 21 << int(QMessageBox::No) << true << false;
        QTest::newRow("21 files, answered Yes") << 21 << int(QMessageBox::Yes) << true << true;
    }
    void clear_all_asks_above_twenty() {
        QFETCH(int, count);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, cleared);
        MainWindow w;
        // The stem holds both count and answer, so each row writes its own files in the shared
        // temporary directory.
        w.images->add(images(count, QStringLiteral("many%1_%2").arg(count).arg(answer)));
        // Built with the row's answer; its titles must name "Clear All" only when a question was
        // expected.
        testutil::BoxRecorder boxes{QMessageBox::StandardButton(answer)};
        w.clear_all();
        QCOMPARE(boxes.titles, asked ? QStringList{"Clear All"} : QStringList{});
        QCOMPARE(w.images->records().isEmpty(), cleared);
        // A refused clear leaves no step, and a clear that happens is one step.
        QCOMPARE(w.history->count(), cleared ? 1 : 0);
    }

    // The reaction is either the title the file dialog should get, or "undo", "redo" or "close".
    void shortcuts_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("reaction");
        QTest::newRow("Ctrl+O adds images") << QKeySequence("Ctrl+O") << "Select images";
        QTest::newRow("Ctrl+Shift+O adds a folder")
            << QKeySequence("Ctrl+Shift+O") << "Select image folder";
        QTest::newRow("Ctrl+Z undoes") << QKeySequence("Ctrl+Z") << "undo";
        QTest::newRow("Ctrl+Shift+Z redoes") << QKeySequence("Ctrl+Shift+Z") << "redo";
        QTest::newRow("Ctrl+Y redoes") << QKeySequence("Ctrl+Y") << "redo";
        QTest::newRow("Ctrl+Q closes") << QKeySequence("Ctrl+Q") << "close";
    }
    void shortcuts() {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, reaction);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QString dialog;
        // Both dialogs are replaced by stubs that record their title and return nothing, so no
        // real dialog blocks the test and nothing gets added.
        dialogs::seam().open_files = [&](QWidget*, const QString& title, const QString&,
                                         const QString&) {
            dialog = title;
            return QStringList{};
        };
        dialogs::seam().existing_dir = [&](QWidget*, const QString& title, const QString&) {
            dialog = title;
            return QString();
        };
        const int initial = w.layers->panel_text->spin_size->value();
        w.layers->panel_text->spin_size->setValue(initial + 13);
        w.previews->refresh();
        // For the redo rows the edit is undone first, so that redo has something to bring back.
        if (reaction == "redo") w.undo();
        // Keys typed while a panel's spin box has the focus still reach the window's history.
        w.layers->panel_text->spin_size->setFocus();
        // The keys go to the focused spin box rather than to the window.
        QTest::keySequence(QApplication::focusWidget(), keys);
        if (reaction == "undo" || reaction == "redo")
            QCOMPARE(w.layers->panel_text->spin_size->value(), reaction == "undo" ? initial : initial + 13);
        else if (reaction == "close")
            QVERIFY(!w.isVisible());
        else
            QCOMPARE(dialog, reaction);
        // The stubs hold a reference to the local dialog string, so they are removed before that
        // string goes out of scope.
        dialogs::reset();
    }

    // On the canvas Delete switches the selected layer off, as one step; the photo stays.
    void delete_on_the_canvas_switches_the_layer_off() {
        MainWindow w;
        w.resize(1366, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QStringList files = {image("delete_a.png", 1500, 1000), image("delete_b.png", 1500, 1000)};
        w.images->add(files);
        QVERIFY(testutil::settle(w));
        const LayerGeometry g = w.previews->last_geometry().at(OverlayKind::TextWatermark);
        const canvas::Fit f = w.preview->_fit();
        // Clicking the layer's centre selects it and moves the focus to the canvas, so Delete then
        // goes to the canvas, not to the strip.
        QTest::mouseClick(w.preview, Qt::LeftButton, {},
                          QPoint(qRound(f.ox + g.cx * f.s), qRound(f.oy + g.cy * f.s)));
        QVERIFY(w.preview->hasFocus());
        QTest::keyClick(w.preview, Qt::Key_Delete);
        QVERIFY(!w.layers->panel_text->is_enabled());
        // Both photos stay in the list and the first stays selected; only the layer is switched
        // off.
        QCOMPARE(paths(w), files);
        QCOMPARE(w.strip->selected_path(), files[0]);
        // No text watermark geometry in the latest render means the layer was rendered off.
        QVERIFY(!w.previews->last_geometry().count(OverlayKind::TextWatermark)); // rendered off
        QCOMPARE(w.history->count(), 1);
        w.undo();
        QVERIFY(w.layers->panel_text->is_enabled());
        QCOMPARE(paths(w), files);
    }

    void keys_on_the_strip() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QStringList files = images(3, "keys");
        w.images->add(files);
        QCOMPARE(w.strip->selected_path(), files[0]);
        w.strip->btn_open->setFocus(); // a button would move the focus with the arrows
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(w.strip->selected_path(), files[1]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // stays at the end
        QCOMPARE(w.strip->selected_path(), files[2]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(w.strip->selected_path(), files[1]);
        // Delete on the strip removes the selected files[1], leaving files[0] and files[2], and
        // one undo puts it back in its place.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(paths(w), (QStringList{files[0], files[2]}));
        w.undo();
        QCOMPARE(paths(w), files);
        // In a text field Delete edits the text.
        w.layers->panel_text->edt_content->setFocus();
        // With the content field focused, Delete must act on the text, so all three records
        // remain.
        QTest::keyClick(w.layers->panel_text->edt_content, Qt::Key_Delete);
        QCOMPARE(w.images->records().size(), 3);
    }
};

TESSARIN_TEST_MAIN(TestWindowHistory)
#include "tst_window_history.moc"
