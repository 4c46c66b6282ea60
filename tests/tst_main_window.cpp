// SPDX-License-Identifier: MIT
#include "app/i18n.h"
#include "testutil.h"
#include "testutil_fixtures.h"
#include "testutil_window.h"
#include "ui/image_list/image_list.h"
#include "ui/base_panel.h"
#include "ui/dialogs.h"
#include "ui/elided_line_edit.h"
#include "ui/layers/layer_editor.h"
#include "ui/main_window.h"
#include "ui/output/output_settings_box.h"
#include "ui/preview_widget.h"
#include "ui/qt_translations.h"
#include "ui/run/log_panel.h"
#include "ui/text_panels.h"
#include "ui/thumb_strip.h"
#include "ui/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>
#include <functional>

namespace {

// Returns the language menu action whose data is the code, or null; the callers trigger the result
// without checking it.
QAction* lang_action(MainWindow& w, const QString& code) {
    for (QAction* a : w.lang_group->actions())
        if (a->data().toString() == code) return a;
    return nullptr;
}

// Answers the next message box with `button` and reports its title and text.
void answer_next_box(QMessageBox::StandardButton button, QString* title, QString* text) {
    // Only the next box is answered: the lambda copies the box's title and text into the pointers,
    // then resets the seam, so later boxes go back to the default handling.
    dialogs::seam().exec_box = [=](QMessageBox& box) {
        *title = box.windowTitle();
        *text = box.text();
        // The answer is taken before the reset, because the reset destroys the captured button
        // along with the lambda; nothing captured is touched after it.
        const int answer = int(button);
        dialogs::reset(); // destroys this lambda and what it captured
        return answer;
    };
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Sizes depend on the style sheet (splitter handle, paddings): test the themed window.
    void initTestCase() { theme::apply_theme(*qApp); }
    void init() {
        i18n::use_language(i18n::LANG_EN);
        dialogs::reset();
    }

    // The program builds its window before it sets the style sheet, which starts it faster; the
    // window must look as one built under the sheet.
    void styled_after_building_looks_the_same() {
        // late is built with no style sheet and is styled afterwards; early is built once the
        // sheet is set. Both are grabbed at the same size and must match pixel for pixel.
        qApp->setStyleSheet(QString());
        MainWindow late;
        theme::apply_style_sheet(*qApp);
        MainWindow early;
        QImage pictures[2];
        MainWindow* windows[] = {&late, &early};
        for (int i = 0; i < 2; ++i) {
            windows[i]->resize(1366, 800);
            windows[i]->show();
            QVERIFY(QTest::qWaitForWindowExposed(windows[i]));
            pictures[i] = windows[i]->grab().toImage();
            windows[i]->hide();
        }
        QCOMPARE(testutil::max_difference(pictures[0], pictures[1]), 0);
    }

    // The quality box is for the lossy formats, and its label names the one chosen.
    void quality_enabled_for_lossy_formats_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("label");
        QTest::newRow("keep original") << "en"
                                       << "original" << false << "JPEG Quality";
        QTest::newRow("convert to jpeg") << "en"
                                         << "jpeg" << true << "JPEG Quality";
        QTest::newRow("convert to png") << "en"
                                        << "png" << false << "JPEG Quality";
        QTest::newRow("convert to webp") << "en"
                                         << "webp" << true << "WEBP Quality";
        QTest::newRow("convert to avif") << "en"
                                         << "avif" << true << "AVIF Quality";
        QTest::newRow("convert to jpeg xl") << "en"
                                            << "jxl" << true << "JPEG XL Quality";
        QTest::newRow("zh jpeg") << "zh"
                                 << "jpeg" << true << QString::fromUtf8("JPEG 质量");
        QTest::newRow("zh webp") << "zh"
                                 << "webp" << true << QString::fromUtf8("WEBP 质量");
    }
    void quality_enabled_for_lossy_formats() {
        QFETCH(QString, lang);
        QFETCH(QString, format);
        QFETCH(bool, enabled);
        QFETCH(QString, label);
        i18n::use_language(lang);
        MainWindow w;
        // Under the default "original" format the box starts disabled, holding 90.
        QVERIFY(!w.output->spin_quality->isEnabled());
        QCOMPARE(w.output->spin_quality->value(), 90);
        // 55 must survive the format changes: switching enables or disables the box but does not
        // reset its value.
        w.output->spin_quality->setValue(55);
        // Pass through WEBP first so a change back must disable the box and name JPEG again.
        w.output->cmb_format->setCurrentIndex(w.output->cmb_format->findData("webp"));
        w.output->cmb_format->setCurrentIndex(w.output->cmb_format->findData(format));
        QCOMPARE(w.output->spin_quality->isEnabled(), enabled);
        QCOMPARE(w.output->spin_quality->value(), 55);
        QCOMPARE(w.output->lbl_quality->text(), label);
        // JPEG XL outputs carry no EXIF or XMP.
        QCOMPARE(w.output->chk_keep_metadata->isEnabled(), format != "jxl");
    }

    void output_ids_in_order() {
        MainWindow w;
        auto ids = [](QComboBox* c) {
            QStringList out;
            for (int i = 0; i < c->count(); ++i)
                out << c->itemData(i).toString();
            return out;
        };
        // The item data, not the shown texts, is compared, so the order is checked apart from the
        // language.
        QCOMPARE(ids(w.output->cmb_naming),
                 (QStringList{"suffix", "prefix", "sequence", "pattern:"}));
        QCOMPARE(ids(w.output->cmb_format),
                 (QStringList{"original", "jpeg", "png", "webp", "avif", "jxl"}));
        QCOMPARE(ids(w.output->cmb_dup), (QStringList{"rename", "overwrite", "skip"}));
        QCOMPARE(w.output->cmb_naming->currentIndex(), 0);
        QCOMPARE(w.output->cmb_dup->currentText(), QString("Auto Rename"));
    }

    void statusbar_text_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en"
                            << "Images: 0    |    Preview: None";
        QTest::newRow("zh") << "zh" << QString::fromUtf8("图片：0 张    |    当前预览：无");
    }
    void statusbar_text() {
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        i18n::use_language(lang);
        MainWindow w;
        QCOMPARE(w.statusBar()->currentMessage(), expected);
        // Hovering menu items leaves the line alone.
        for (QPushButton* button : {w.btn_help, w.btn_presets})
            for (QAction* action : button->menu()->actions())
                action->showStatusText(button);
        QCOMPARE(w.statusBar()->currentMessage(), expected);
    }

    // The left column never needs a sideways scroll: every panel, in either unit, and the
    // unfolded Output Settings fit its width in both languages.
    void left_column_fits_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void left_column_fits() {
        QFETCH(QString, lang);
        i18n::use_language(lang);
        MainWindow w;
        // Tall enough that Output Settings are open at start (see
        // output_settings_open_where_panels_keep_room), so the group is checked below.
        w.resize(1366, 1300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Every layer page is visited in the pixel unit and then in percent; pages without a unit
        // combo are measured as they are in both passes.
        for (const bool percent : {false, true}) {
            for (int i = 0; i < w.layers->stack->count(); ++i) {
                w.layers->menu_buttons[i]->click();
                auto* panel = qobject_cast<BasePanel*>(w.layers->stack->widget(i));
                if (panel->cmb_unit) panel->cmb_unit->setCurrentIndex(percent ? 1 : 0);
                QApplication::processEvents();
                // The column's margins are 10 on either side.
                const int room = w.left_scroll->viewport()->width() - 20;
                QVERIFY2(panel->minimumSizeHint().width() <= room,
                         qPrintable(QStringLiteral("page %1 needs %2 px of %3")
                                        .arg(i)
                                        .arg(panel->minimumSizeHint().width())
                                        .arg(room)));
            }
        }
        QVERIFY(w.output->edt_outdir->isVisible());
        QWidget* group = w.output->edt_outdir;
        // Walks up from the folder field to the group box that holds it.
        while (!qobject_cast<QGroupBox*>(group))
            group = group->parentWidget();
        QVERIFY2(group->minimumSizeHint().width() <= group->width(),
                 qPrintable(QStringLiteral("Output Settings need %1 px of %2")
                                .arg(group->minimumSizeHint().width())
                                .arg(group->width())));
    }

    // At 1280 x 720 the column scrolls and its scroll bar takes part of the 320 pixels; the open
    // Output Settings, with the longest quality label and the naming pattern shown, still fit
    // beside it, so that the group's right edge is not cut off.
    void output_settings_fit_beside_the_scroll_bar_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void output_settings_fit_beside_the_scroll_bar() {
        QFETCH(QString, lang);
        i18n::use_language(lang);
        MainWindow w;
        w.resize(1280, 720);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The last naming rule is the pattern, which brings up the pattern field and makes the
        // column wider.
        w.output->set_expanded(true);
        w.output->cmb_naming->setCurrentIndex(w.output->cmb_naming->count() - 1);
        QApplication::processEvents();
        QVERIFY(w.left_scroll->verticalScrollBar()->isVisible());
        // Each format changes the quality label; the 20 ms wait lets the layout settle before the
        // width is read.
        for (int i = 0; i < w.output->cmb_format->count(); ++i) {
            w.output->cmb_format->setCurrentIndex(i);
            QTest::qWait(20);
            const int need = w.left_scroll->widget()->minimumSizeHint().width();
            QVERIFY2(need <= w.left_scroll->viewport()->width(),
                     qPrintable(QStringLiteral("%1: %2 px of %3")
                                    .arg(w.output->cmb_format->currentText())
                                    .arg(need)
                                    .arg(w.left_scroll->viewport()->width())));
        }
    }

    void feature_menu_switches_pages() {
        MainWindow w;
        // Four pages; the first button is checked and its page shown at start.
        QCOMPARE(w.layers->menu_buttons.size(), 4);
        QVERIFY(w.layers->menu_buttons[0]->isChecked());
        QCOMPARE(w.layers->stack->currentIndex(), 0);
        w.layers->menu_buttons[2]->click();
        QCOMPARE(w.layers->stack->currentIndex(), 2);
        QVERIFY(w.layers->menu_buttons[2]->isChecked());
        QVERIFY(!w.layers->menu_buttons[0]->isChecked());
    }

    void same_language_asks_nothing() {
        MainWindow w;
        QString title, text;
        // An answer is set anyway, so that if a box did open, its title would no longer be empty
        // and the check below would fail.
        answer_next_box(QMessageBox::No, &title, &text);
        lang_action(w, "en")->trigger();
        QCoreApplication::processEvents();
        QVERIFY2(title.isEmpty(), "no question for the active language");
        // Choosing the active language writes no settings file.
        QVERIFY(!QFile::exists(i18n::settings_path()));
    }

    // Answered No: the new language is saved and its action checked, the window keeps the
    // texts it was built with, and the question said so.
    void switch_answered_no_saves_and_keeps_texts_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("free_pos");
        QTest::newRow("to Chinese")
            << "en"
            << "zh" << QString::fromUtf8("语言切换")
            << QString::fromUtf8("语言已切换，重启软件后生效。是否立即重启？\n\n"
                                 "重启之前，本窗口仍沿用打开时的语言。")
            << "Start Processing" << "JPEG XL Quality" << "Free position: 30%, 40%";
        QTest::newRow("to English")
            << "zh"
            << "en"
            << "Language"
            << "Language changed. Restart now to apply?\n\nThe change applies after the restart; "
               "until then this window keeps the language it opened with."
            << QString::fromUtf8("开始处理") << QString::fromUtf8("JPEG XL 质量")
            << QString::fromUtf8("自由位置：30%，40%");
    }
    void switch_answered_no_saves_and_keeps_texts() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(QString, quality);
        QFETCH(QString, free_pos);
        i18n::use_language(from);
        MainWindow w;
        w.show();
        QString asked_title, asked_text;
        answer_next_box(QMessageBox::No, &asked_title, &asked_text);
        // The triggered action asks at once through the seam, so the title and text are filled on
        // return.
        lang_action(w, to)->trigger();
        QCOMPARE(asked_title, title);
        QCOMPARE(asked_text, text);
        QVERIFY(w.isVisible());
        QCOMPARE(i18n::get_language(), to);
        QVERIFY(lang_action(w, to)->isChecked());
        QVERIFY(!lang_action(w, from)->isChecked());
        QCOMPARE(w.btn_start->text(), start);
        // Texts the window writes again later stay in its language too, so it does not mix two.
        w.output->cmb_format->setCurrentIndex(w.output->cmb_format->findData("jxl"));
        QCOMPARE(w.output->lbl_quality->text(), quality);
        w.layers->panel_text->set_custom_pos(0.3, 0.4);
        QCOMPARE(w.layers->panel_text->lbl_free_pos->text(), free_pos);
        // The settings file holds exactly this JSON text, with the new language.
        QFile f(i18n::settings_path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QStringLiteral(R"({"language": "%1"})").arg(to).toUtf8());
        // Restores Qt's own English texts for the slots that run after this one.
        qt_translations::install("en");
    }

    void opening_size_data() {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QSize>("frame"); // the window manager's title bar and borders
        QTest::addColumn<QSize>("expected");
        // 1920x1080 leaves more than 1366 + 8 by 800 + 38, so the preferred 1366x800 is returned.
        QTest::newRow("1920x1080 desktop") << QSize(1920, 1080) << QSize(8, 38) << QSize(1366, 800);
        QTest::newRow("exactly the size") << QSize(1366, 800) << QSize(0, 0) << QSize(1366, 800);
        // Only 740 of height: the height shrinks to the room while the width 1366 still fits.
        QTest::newRow("1366x768 laptop") << QSize(1366, 740) << QSize(0, 0) << QSize(1366, 740);
        // The frame counts: the status bar stays on the screen.
        QTest::newRow("1366x768 laptop, framed")
            << QSize(1366, 740) << QSize(0, 30) << QSize(1366, 710);
        QTest::newRow("1280x800 laptop") << QSize(1280, 770) << QSize(0, 0) << QSize(1280, 770);
        QTest::newRow("1280x720 screen") << QSize(1280, 690) << QSize(0, 0) << QSize(1280, 690);
        // Room below the minimum: 1180x680 is returned even though it is larger than the room.
        QTest::newRow("below the minimum") << QSize(1024, 600) << QSize(0, 30) << QSize(1180, 680);
    }
    void opening_size() {
        QFETCH(QSize, room);
        QFETCH(QSize, frame);
        QFETCH(QSize, expected);
        QCOMPARE(main_window::opening_size(room, frame), expected);
    }

    // A dialog or menu opened from the top bar leaves no button lit once the window is active
    // again with the pointer elsewhere.
    // Activated again, or unblocked by the closing dialog where nothing activates the window.
    void top_bar_hover_cleared_after_dialogs_data() {
        QTest::addColumn<int>("event");
        QTest::newRow("activated") << int(QEvent::WindowActivate);
        QTest::newRow("unblocked") << int(QEvent::WindowUnblocked);
    }
    void top_bar_hover_cleared_after_dialogs() {
        QFETCH(int, event);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The pointer rests over the preview, away from every top bar button.
        QCursor::setPos(w.preview->mapToGlobal(w.preview->rect().center()));
        for (QPushButton* b : {w.btn_help, w.btn_presets, w.btn_edit, w.btn_start})
            b->setAttribute(Qt::WA_UnderMouse, true); // as when the pointer left during the dialog
        // Sends the activation or unblock event directly, as the window gets it once a dialog
        // closes.
        QEvent back(static_cast<QEvent::Type>(event));
        QApplication::sendEvent(&w, &back);
        for (QPushButton* b : {w.btn_help, w.btn_presets, w.btn_edit, w.btn_start})
            QTRY_VERIFY2(!b->underMouse(), qPrintable(b->text()));
    }

    void size_limits_and_left_column() {
        MainWindow w;
        w.show();
        // Called with the room alone, with no frame size.
        QCOMPARE(w.size(), main_window::opening_size(w.screen()->availableGeometry().size()));
        w.resize(800, 500);
        // A resize below the minimum leaves the window at 1180x680.
        QCOMPARE(w.size(), QSize(1180, 680));
        w.resize(1800, 900);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget* left = w.findChild<QWidget*>("LeftPanel");
        QVERIFY(left);
        QCOMPARE(left->width(), 320);
        // Everything right of the left column and the 2-pixel splitter handle is the preview's.
        QCOMPARE(w.preview->mapTo(&w, QPoint(0, 0)).x(), 322);
        QCOMPARE(w.preview->width(), 1800 - 322);
    }

    // Output Settings open at start only where the parameter panels keep their room beside them:
    // at the opening height the rows would leave the panels about three lines.
    void output_settings_open_where_panels_keep_room_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("expanded");
        QTest::newRow("minimum height") << 680 << false;
        QTest::newRow("opening height") << 800 << false;
        QTest::newRow("tall window") << 1300 << true;
    }

    void output_settings_open_where_panels_keep_room() {
        QFETCH(int, height);
        QFETCH(bool, expanded);
        MainWindow w;
        w.resize(1366, height);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.output->edt_outdir->isVisible(), expanded);
        // When the group is open, the parameter stack keeps at least MIN_PARAMS_HEIGHT.
        if (expanded) QVERIFY(w.layers->stack->height() >= main_window::MIN_PARAMS_HEIGHT);
    }

    void output_settings_fold_to_one_line() {
        MainWindow w;
        w.resize(1366, 1300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const auto folded = [&] { return !w.output->edt_outdir->isVisible(); };
        QVERIFY(!folded());
        w.output->btn_output_fold->click();
        QVERIFY(folded());
        QVERIFY(w.output->btn_output_toggle->isVisible());
        QVERIFY(!w.output->btn_output_fold->isVisible());
        // The tooltip's first line joins the naming, the format and the duplicate rule with middle
        // dots, and it follows combo changes made while the group is folded.
        QVERIFY(w.output->btn_output_toggle->toolTip().startsWith(
            QString::fromUtf8("name_processed · Keep Original · Auto Rename\n")));
        // The line fits the column: elided when it must be, never cut.
        const QString line = w.output->btn_output_toggle->text();
        QVERIFY(line.startsWith(QString::fromUtf8("▸ name_processed")));
        QVERIFY(w.output->btn_output_toggle->fontMetrics().horizontalAdvance(line) <=
                w.output->btn_output_toggle->contentsRect().width());
        w.output->cmb_format->setCurrentIndex(w.output->cmb_format->findData("png"));
        w.output->cmb_dup->setCurrentIndex(w.output->cmb_dup->findData("skip"));
        QVERIFY(w.output->btn_output_toggle->toolTip().startsWith(
            QString::fromUtf8("name_processed · Convert to PNG · Skip\n")));
        w.output->btn_output_toggle->click();
        QVERIFY(!folded());
        QVERIFY(!w.output->btn_output_toggle->isVisible());
        QVERIFY(w.output->btn_output_fold->isVisible());
    }

    void parameters_usable_at_the_minimum_size() {
        MainWindow w;
        w.resize(1180, 680);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Folds the group if it is open, so that the panel stack gets the height.
        if (!w.output->edt_outdir->isHidden()) w.output->btn_output_fold->click();
        // Room for a good part of a panel, not three rows: at least eight rows of controls.
        QTRY_VERIFY2(w.layers->stack->height() >=
                         8 * w.layers->panel_text->spin_size->sizeHint().height(),
                     qPrintable(QString::number(w.layers->stack->height())));
    }

    // At 1280 x 720 the whole left column is one scroll area, in both languages, with Output
    // Settings open or folded: the last rows of the panels and of the group can be scrolled to.
    void left_column_scrolls_as_one_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("open");
        // Four rows, one for each language with the group open and with it folded.
        for (const char* lang : {"en", "zh"})
            for (const bool open : {false, true})
                QTest::addRow("%s %s", lang, open ? "open" : "folded")
                    << QString::fromLatin1(lang) << open;
    }
    void left_column_scrolls_as_one() {
        QFETCH(QString, lang);
        QFETCH(bool, open);
        i18n::use_language(lang);
        MainWindow w;
        w.resize(1280, 720);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.output->set_expanded(open);
        // No scroll area is nested inside the column, so its one bar reaches everything.
        QVERIFY(w.left_scroll->widget()->findChildren<QScrollArea*>().isEmpty());
        // Scrolls the target into view with no margin and checks that its whole rectangle lies
        // inside the viewport; false means part of it cannot be reached.
        const auto reachable = [&](QWidget* target) {
            w.left_scroll->ensureWidgetVisible(target, 0, 0);
            QApplication::processEvents();
            const QRect r(target->mapTo(w.left_scroll->viewport(), QPoint(0, 0)), target->size());
            return w.left_scroll->viewport()->rect().contains(r);
        };
        QVERIFY(reachable(w.layers->panel_text->chk_shadow));
        // The fourth page is the free text panel.
        w.layers->menu_buttons[3]->click();
        QApplication::processEvents();
        QVERIFY(reachable(w.layers->panel_free->chk_italic));
        QVERIFY(reachable(w.layers->menu_buttons[0]));
        if (open) QVERIFY(reachable(w.output->cmb_resize));
    }

    // Under the custom naming, the selected photo's output name as the run makes it: its
    // tokens, its place in the list, the format's extension; the duplicate policy aside (a
    // file of that name waits in the output folder).
    void naming_example_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date and number")
            << "{date}_{seq:4}" << "original" << 0 << "e.g. 2025-06-14_0001.jpg";
        QTest::newRow("the second photo")
            << "{date}_{seq:4}" << "original" << 1 << "e.g. 2024-01-02_0002.jpg";
        QTest::newRow("the format's extension")
            << "{date}_{seq:4}" << "png" << 0 << "e.g. 2025-06-14_0001.png";
        QTest::newRow("a separator with an empty token")
            << "{camera}{\" · \"lens}" << "jpeg" << 1 << "e.g. Canon EOS R5.jpg";
        QTest::newRow("nothing left")
            << "{lens}" << "original" << 0 << "This photo gets no name under this pattern";
        QTest::newRow("a path separator")
            << "{year}/{name}" << "original" << 0
            << "The naming pattern cannot name files: it is empty, or it holds / or \\ or a "
               "control character.";
    }
    void naming_example() {
        QFETCH(QString, pattern);
        QFETCH(QString, format);
        QFETCH(int, selected);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        // Writes a small JPEG whose EXIF gives a maker, a camera model and the date; the lens
        // field is empty.
        const auto shot = [&](const QString& name, const QByteArray& when) {
            return testutil::jpeg_with_exif(
                dir.filePath(name), 16, 12,
                testutil::exif_block(false, "Canon", "Canon EOS R5", when, when, ""));
        };
        const QStringList photos = {shot("DSC_1.jpg", "2025:06:14 09:00:00"),
                                    shot("DSC_2.jpg", "2024:01:02 17:30:00")};
        // A file already named as the first photo's output; the example leaves the duplicate
        // policy aside and still shows _0001.
        QVERIFY(testutil::write_fixture(dir.filePath("2025-06-14_0001.jpg"), 8, 8));
        MainWindow w;
        w.output->edt_outdir->setText(dir.path());
        w.output->cmb_naming->setCurrentIndex(w.output->cmb_naming->findData("pattern:"));
        w.images->add(photos);
        QVERIFY(testutil::settle(w));
        w.strip->set_selected(photos[selected]);
        // Emits the signal the strip sends on a click, so that the example follows the selection.
        emit w.strip->sig_selected(photos[selected]);
        w.output->edt_naming_pattern->setText(pattern);
        w.output->cmb_format->setCurrentIndex(w.output->cmb_format->findData(format));
        // The tooltip holds the full example text.
        QCOMPARE(w.output->lbl_naming_example->toolTip(), shown);
        // Another rule shows no example.
        w.output->cmb_naming->setCurrentIndex(0);
        QVERIFY(w.output->lbl_naming_example->text().isEmpty());
    }

    void wheel_needs_focus_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("spin box") << "spacing";
        QTest::newRow("slider") << "opacity";
        QTest::newRow("combo box") << "font";
        QTest::newRow("output combo box") << "naming";
    }
    void wheel_needs_focus() {
        QFETCH(QString, control);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TextWatermarkPanel* panel = w.layers->panel_text;
        // The output rows share the column's scroll area with the panels.
        w.output->set_expanded(true);
        QWidget* target = control == "spacing"   ? static_cast<QWidget*>(panel->spin_spacing)
                          : control == "opacity" ? static_cast<QWidget*>(panel->slider_opacity)
                          : control == "naming"  ? static_cast<QWidget*>(w.output->cmb_naming)
                                                 : static_cast<QWidget*>(panel->cmb_font);
        const auto value = [&] {
            return control == "spacing"   ? panel->spin_spacing->value()
                   : control == "opacity" ? panel->slider_opacity->value()
                   : control == "naming"  ? w.output->cmb_naming->currentIndex()
                                          : panel->cmb_font->currentIndex();
        };
        // Three fonts are needed so that index 1 has a neighbour for the wheel to move to.
        if (control == "font" && panel->cmb_font->count() < 3) QSKIP("fewer than three fonts");
        if (control == "font") panel->cmb_font->setCurrentIndex(1);
        const int before = value();
        // A control that took focus on the wheel would let the wheel change it at once.
        QCOMPARE(target->focusPolicy(), Qt::StrongFocus); // a wheel gives no focus
        const auto wheel = [&] {
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            // One notch of the wheel downward, an angle delta of -120.
            QWheelEvent event(at, target->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
            return event.isAccepted();
        };
        // Unfocused: the value stays and the event is left for the scroll area around it.
        QVERIFY(!wheel());
        QCOMPARE(value(), before);
        QVERIFY(!target->hasFocus());
        target->setFocus();
        QVERIFY(target->hasFocus());
        wheel();
        QVERIFY(value() != before);
    }

    void log_follows_while_at_the_bottom() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QScrollBar* bar = w.log_panel->log_box->verticalScrollBar();
        // As a run starts: the panel is shown and lines arrive before it is laid out.
        w.btn_log_toggle->setChecked(true);
        for (int i = 0; i < 40; ++i)
            w.log(QStringLiteral("line %1").arg(i));
        QCoreApplication::processEvents();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        w.log("next");
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), bar->maximum());
        // Scrolled away from the bottom, the view stays put while new lines arrive.
        bar->setValue(3); // the user reads further up
        w.log("more");
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 3);
        // Back at the bottom, the view follows new lines again.
        bar->setValue(bar->maximum());
        for (int i = 0; i < 5; ++i)
            w.log(QStringLiteral("tail %1").arg(i));
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), bar->maximum());
    }

    void elided_path_field() {
        ElidedLineEdit field;
        field.resize(120, 30);
        // A path too long for 120 pixels is elided in the middle: it keeps its start and end, and
        // the full text stays in text() and the tooltip.
        const QString path = "/home/someone/Pictures/Holiday 2026/Processed";
        field.setText(path);
        field.show();
        QCOMPARE(field.text(), path);
        QCOMPARE(field.toolTip(), path);
        const QString shown = field.shown_text();
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.startsWith("/ho"));
        QVERIFY(shown.endsWith("ssed"));
        // A short path is shown whole, with no ellipsis.
        field.setText("/tmp");
        QCOMPARE(field.shown_text(), QString("/tmp"));
    }

    void log_panel_toggles_and_appends() {
        MainWindow w;
        w.show();
        QVERIFY(!w.log_panel->isVisible());
        w.btn_log_toggle->click();
        QVERIFY(w.log_panel->isVisible());
        w.log("one");
        w.log("two\nlines");
        QCOMPARE(w.log_panel->log_box->toPlainText(), QString("one\ntwo\nlines"));
        w.btn_log_toggle->click();
        QVERIFY(!w.log_panel->isVisible());
    }

    void qt_texts_follow_the_language() {
        const auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
        // For these calls, install returns false for English and true for Chinese, and each call
        // replaces the texts of the one before.
        QVERIFY(!qt_translations::install("en"));
        QCOMPARE(yes(), QString("&Yes"));
        QVERIFY(qt_translations::install("zh"));
        QCOMPARE(yes(), QString::fromUtf8("是(&Y)"));
        QVERIFY(!qt_translations::install("en"));
        QCOMPARE(yes(), QString("&Yes"));
        // Switching in the window: the restart question already has Chinese buttons.
        MainWindow w;
        QString button;
        // This answer stays in place until the next init resets the seam.
        dialogs::seam().exec_box = [&](QMessageBox& box) {
            button = box.button(QMessageBox::Yes)->text();
            return int(QMessageBox::No);
        };
        lang_action(w, "zh")->trigger();
        QCOMPARE(button, QString::fromUtf8("是(&Y)"));
        qt_translations::install("en");
    }
};

TESSARIN_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
