// SPDX-License-Identifier: MIT
#include "app/i18n.h"
#include "testutil.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <functional>

namespace {

QAction* lang_action(MainWindow& w, const QString& code) {
    for (QAction* a : w._lang_group->actions())
        if (a->data().toString() == code) return a;
    return nullptr;
}

// Answers the next message box with `button` and reports its title and text.
void answer_next_box(QMessageBox::StandardButton button, QString* title, QString* text) {
    dialogs::seam().exec_box = [=](QMessageBox& box) {
        *title = box.windowTitle();
        *text = box.text();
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

    void quality_enabled_for_jpeg_only_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("keep original") << "original" << false;
        QTest::newRow("convert to jpeg") << "jpeg" << true;
        QTest::newRow("convert to png") << "png" << false;
    }
    void quality_enabled_for_jpeg_only() {
        QFETCH(QString, format);
        QFETCH(bool, enabled);
        MainWindow w;
        QVERIFY(!w.spin_quality->isEnabled());
        QCOMPARE(w.spin_quality->value(), 90);
        w.spin_quality->setValue(55);
        // Pass through JPEG first so a change back must disable the box again.
        w.cmb_format->setCurrentIndex(w.cmb_format->findData("jpeg"));
        w.cmb_format->setCurrentIndex(w.cmb_format->findData(format));
        QCOMPARE(w.spin_quality->isEnabled(), enabled);
        QCOMPARE(w.spin_quality->value(), 55);
    }

    void output_ids_in_order() {
        MainWindow w;
        auto ids = [](QComboBox* c) {
            QStringList out;
            for (int i = 0; i < c->count(); ++i)
                out << c->itemData(i).toString();
            return out;
        };
        QCOMPARE(ids(w.cmb_naming), (QStringList{"suffix", "prefix", "sequence"}));
        QCOMPARE(ids(w.cmb_format), (QStringList{"original", "jpeg", "png"}));
        QCOMPARE(ids(w.cmb_dup), (QStringList{"rename", "overwrite", "skip"}));
        QCOMPARE(w.cmb_naming->currentIndex(), 0);
        QCOMPARE(w.cmb_dup->currentText(), QString("Auto Rename"));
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

    void feature_menu_switches_pages() {
        MainWindow w;
        QCOMPARE(w._menu_buttons.size(), 4);
        QVERIFY(w._menu_buttons[0]->isChecked());
        QCOMPARE(w.stack->currentIndex(), 0);
        w._menu_buttons[2]->click();
        QCOMPARE(w.stack->currentIndex(), 2);
        QVERIFY(w._menu_buttons[2]->isChecked());
        QVERIFY(!w._menu_buttons[0]->isChecked());
    }

    void same_language_asks_nothing() {
        MainWindow w;
        QString title, text;
        answer_next_box(QMessageBox::No, &title, &text);
        lang_action(w, "en")->trigger();
        QCoreApplication::processEvents();
        QVERIFY2(title.isEmpty(), "no question for the active language");
        QVERIFY(!QFile::exists(i18n::settings_path()));
    }

    void switch_answered_no_saves_and_keeps_texts() {
        MainWindow w;
        w.show();
        QString title, text;
        answer_next_box(QMessageBox::No, &title, &text);
        lang_action(w, "zh")->trigger();
        QCOMPARE(title, QString::fromUtf8("语言切换"));
        QCOMPARE(text, QString::fromUtf8("语言已切换，重启软件后生效。是否立即重启？"));
        QVERIFY(w.isVisible());
        QCOMPARE(i18n::get_language(), QString("zh"));
        QVERIFY(lang_action(w, "zh")->isChecked());
        QVERIFY(!lang_action(w, "en")->isChecked());
        QCOMPARE(w.btn_start->text(), QString("Start Processing"));
        QFile f(i18n::settings_path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(R"({"language": "zh"})"));
    }

    void size_limits_and_left_column() {
        MainWindow w;
        w.show();
        QCOMPARE(w.size(), QSize(1366, 800));
        w.resize(800, 500);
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

    void log_panel_toggles_and_appends() {
        MainWindow w;
        w.show();
        QVERIFY(!w.log_panel->isVisible());
        w.btn_log_toggle->click();
        QVERIFY(w.log_panel->isVisible());
        w.log("one");
        w.log("two\nlines");
        QCOMPARE(w.log_box->toPlainText(), QString("one\ntwo\nlines"));
        w.btn_log_toggle->click();
        QVERIFY(!w.log_panel->isVisible());
    }
};

TESSARIN_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
