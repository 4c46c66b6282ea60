// SPDX-License-Identifier: MIT
// Top bar: product name, Help menu (language, About), Presets, website, Cancel and Start.
#include "ui/main_window.h"

#include "app/constants.h"
#include "app/i18n.h"
#include "app/startup.h"
#include "ui/dialogs.h"
#include "ui/image_list/image_list.h"
#include "ui/qt_translations.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace {

QPushButton* flat_button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setProperty("cssClass", "flat");
    return b;
}

} // namespace

QWidget* MainWindow::_build_topbar() {
    auto* bar = new QFrame(this);
    bar->setObjectName("TopBar");
    bar->setFixedHeight(52);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(14, 0, 14, 0);
    h->setSpacing(8);

    auto* icon = new QLabel(bar);
    icon->setFixedSize(24, 24);
    const QPixmap pix = windowIcon().pixmap(24, 24);
    if (!pix.isNull()) icon->setPixmap(pix);
    h->addWidget(icon);

    auto* title = new QLabel(constants::APP_NAME, bar);
    title->setProperty("cssClass", "title");
    h->addWidget(title);
    auto* subtitle = new QLabel(i18n::tr("app_subtitle"), bar);
    subtitle->setProperty("cssClass", "dim");
    h->addWidget(subtitle);

    btn_help = flat_button(i18n::tr("tb_help"), bar);
    auto* menu = new QMenu(btn_help);
    QMenu* lang_menu = menu->addMenu(i18n::tr("help_language"));
    lang_group = new QActionGroup(this);
    lang_group->setExclusive(true);
    for (const auto& [code, label] : i18n::SUPPORTED) {
        QAction* act = lang_menu->addAction(label);
        act->setCheckable(true);
        act->setChecked(code == i18n::get_language());
        act->setData(code);
        lang_group->addAction(act);
        connect(act, &QAction::triggered, this, [this, code = code] { switch_language(code); });
    }
    menu->addSeparator();
    menu->addAction(i18n::tr("help_about"), this, &MainWindow::show_about);
    btn_help->setMenu(menu);
    h->addWidget(btn_help);
    h->addWidget(_build_presets_button(bar));
    // Undo and Redo, with their shortcuts shown; the actions themselves belong to the window.
    btn_edit = flat_button(i18n::tr("tb_edit"), bar);
    auto* edit_menu = new QMenu(btn_edit);
    edit_menu->addActions({act_undo, act_redo});
    btn_edit->setMenu(edit_menu);
    h->addWidget(btn_edit);

    btn_website = flat_button(i18n::tr("tb_website"), bar);
    connect(btn_website, &QPushButton::clicked, this, &MainWindow::open_website);
    h->addWidget(btn_website);
    h->addStretch(1);

    btn_cancel = new QPushButton(i18n::tr("btn_cancel"), bar);
    btn_cancel->setEnabled(false);
    h->addWidget(btn_cancel);
    btn_review = new QPushButton(i18n::tr("btn_review"), bar);
    btn_review->setToolTip(i18n::tr("tip_review"));
    h->addWidget(btn_review);
    btn_start = new QPushButton(i18n::tr("btn_start"), bar);
    btn_start->setProperty("cssClass", "primary");
    h->addWidget(btn_start);
    return bar;
}

void MainWindow::open_website() {
    QDesktopServices::openUrl(QUrl(constants::official_website()));
}

void MainWindow::show_about() {
    QMessageBox::about(this, i18n::tr("about_title"), i18n::tr("about_text"));
}

void MainWindow::switch_language(const QString& code) {
    if (code == i18n::get_language()) return;
    i18n::set_language(code);
    qt_translations::install(code); // the question below already has the new Yes and No
    // Asked in the new language: the switch is already in force for new texts. The window's
    // own texts stay as built until the restart, and the question says so.
    if (dialogs::question(this, i18n::tr("lang_switch_title"),
                          i18n::tr("lang_switch_msg") + QStringLiteral("\n\n") +
                              i18n::tr("lang_switch_note")))
        _restart_app();
}

void MainWindow::_restart_app() {
    // The photos come back in their order, with the one on show selected; the layers and
    // output settings come back with the session saved at close.
    QStringList subfolders;
    for (const ImageRecord& record : images->records())
        subfolders << record.subfolder;
    QProcess::startDetached(
        QCoreApplication::applicationFilePath(),
        startup::restart_arguments(images->paths(), images->current(), subfolders));
    close();
}
