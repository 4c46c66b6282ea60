// SPDX-License-Identifier: MIT
#include "ui/run/log_panel.h"

#include "app/i18n.h"
#include "ui/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QVBoxLayout>

LogPanel::LogPanel(QWidget* parent) : QWidget(parent) {
    setStyleSheet("background-color:#22252a; border-top:1px solid #30343a;");
    auto* lv = new QVBoxLayout(this);
    lv->setContentsMargins(10, 4, 10, 6);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(i18n::tr("log_title"), this);
    title->setProperty("cssClass", "dim");
    head->addWidget(title);
    head->addStretch(1);
    auto* btn_export = new QPushButton(i18n::tr("btn_export_log"), this);
    btn_export->setProperty("cssClass", "flat");
    connect(btn_export, &QPushButton::clicked, this, &LogPanel::export_log);
    head->addWidget(btn_export);
    lv->addLayout(head);
    log_box = new QPlainTextEdit(this);
    log_box->setReadOnly(true);
    log_box->setMaximumHeight(110);
    // Kept as a state, not checked per line: a run shows the panel and logs its first lines
    // before the box is laid out, when every position still counts as the bottom.
    QScrollBar* bar = log_box->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { _follow = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (_follow) bar->setValue(maximum);
    });
    lv->addWidget(log_box);
}

void LogPanel::log(const QString& line) {
    log_box->appendPlainText(line);
}

void LogPanel::export_log() {
    const QString path = dialogs::seam().save_file(
        this, i18n::tr("dlg_export_log"), QStringLiteral("log.txt"), i18n::tr("filter_text"));
    if (path.isEmpty()) return;
    // Written beside the target and renamed into place: a failed export never leaves a
    // half-written file instead of an earlier one. Text mode gives the platform's line ends.
    QSaveFile file(path);
    const QByteArray bytes = log_box->toPlainText().toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        dialogs::critical(this, i18n::tr("dlg_export_fail"), file.errorString());
        return;
    }
    log(i18n::tr("log_exported") + path);
}
