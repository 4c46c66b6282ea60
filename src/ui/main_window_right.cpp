// SPDX-License-Identifier: MIT
// Right column: preview, progress row, collapsible log, thumbnail strip.
#include "ui/main_window.h"

#include "app/i18n.h"
#include "ui/thumb_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

// Builds the right column from top to bottom: the preview, which takes all spare height (stretch
// 1), the progress row, the log panel and the thumbnail strip. It fills the members preview,
// progress, lbl_run_status, btn_log_toggle, log_panel, log_box and strip, which other MainWindow
// methods use, so it has to run before any of them.
QWidget* MainWindow::_build_right() {
    auto* right = new QWidget(this);
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    preview = new PreviewWidget(right);
    // Each canvas signal (drag begin, live move, resize and rotate, edit end, text edit, nudge)
    // has its own window handler; the canvas reaches the window only through these connections.
    connect(preview, &PreviewWidget::sig_drag_begin, this, &MainWindow::_on_canvas_drag_begin);
    connect(preview, &PreviewWidget::sig_move_live, this, &MainWindow::_on_canvas_move);
    connect(preview, &PreviewWidget::sig_resize_live, this, &MainWindow::_on_canvas_resize);
    connect(preview, &PreviewWidget::sig_rotate_live, this, &MainWindow::_on_canvas_rotate);
    connect(preview, &PreviewWidget::sig_edit_end, this, &MainWindow::_on_canvas_edit_end);
    connect(preview, &PreviewWidget::sig_text_edit, this, &MainWindow::_on_canvas_text_edit);
    connect(preview, &PreviewWidget::sig_nudge, this, &MainWindow::_on_canvas_nudge);
    v->addWidget(preview, 1);

    auto* row = new QWidget(right);
    row->setStyleSheet("background-color:#26292d;");
    auto* rh = new QHBoxLayout(row);
    rh->setContentsMargins(12, 4, 12, 4);
    progress = new QProgressBar(row);
    progress->setValue(0);
    progress->setFormat(i18n::tr("progress_idle"));
    rh->addWidget(progress);
    lbl_run_status = new QLabel(row);
    lbl_run_status->setProperty("cssClass", "dim");
    // Hidden while idle: _on_progress shows it during a run and _on_finished hides it again.
    lbl_run_status->hide();
    rh->addWidget(lbl_run_status);
    btn_log_toggle = new QPushButton(i18n::tr("log_toggle"), row);
    btn_log_toggle->setProperty("cssClass", "flat");
    // The checked state is the panel's visibility: toggled(bool) drives _toggle_log, and
    // start_processing checks the button to open the log when a run begins.
    btn_log_toggle->setCheckable(true);
    connect(btn_log_toggle, &QPushButton::toggled, this, &MainWindow::_toggle_log);
    rh->addWidget(btn_log_toggle);
    v->addWidget(row);

    log_panel = new QWidget(right);
    log_panel->setStyleSheet("background-color:#22252a; border-top:1px solid #30343a;");
    auto* lv = new QVBoxLayout(log_panel);
    lv->setContentsMargins(10, 4, 10, 6);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(i18n::tr("log_title"), log_panel);
    title->setProperty("cssClass", "dim");
    head->addWidget(title);
    head->addStretch(1);
    auto* btn_export = new QPushButton(i18n::tr("btn_export_log"), log_panel);
    btn_export->setProperty("cssClass", "flat");
    connect(btn_export, &QPushButton::clicked, this, &MainWindow::export_log);
    head->addWidget(btn_export);
    lv->addLayout(head);
    log_box = new QPlainTextEdit(log_panel);
    log_box->setReadOnly(true);
    // Capped at 110 pixels so the log never takes the preview's height; longer logs scroll.
    log_box->setMaximumHeight(110);
    // The view follows new lines while it is at the bottom; a user reading further up stays
    // put. Kept as a state, not checked per line: a run shows the panel and logs its first
    // lines before the box is laid out, when every position still counts as the bottom.
    QScrollBar* bar = log_box->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { _log_follow = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        // Appended text raises the maximum. At 40 of 40 with follow on, a maximum of 41 moves the
        // bar to 41, and that valueChanged keeps follow on. At 20 the bar stays where it is.
        if (_log_follow) bar->setValue(maximum);
    });
    lv->addWidget(log_box);
    // Starts hidden, which matches the unchecked toggle button.
    log_panel->hide();
    v->addWidget(log_panel);

    // The strip's open, clear, sort, select and remove requests go straight to the window's own
    // list methods.
    strip = new ThumbStrip(right);
    connect(strip, &ThumbStrip::sig_open_images, this, &MainWindow::add_images_dialog);
    connect(strip, &ThumbStrip::sig_open_folder, this, &MainWindow::add_folder_dialog);
    connect(strip, &ThumbStrip::sig_clear, this, &MainWindow::clear_all);
    connect(strip, &ThumbStrip::sig_sort, this, &MainWindow::_on_sort_changed);
    connect(strip, &ThumbStrip::sig_selected, this, &MainWindow::_on_thumb_selected);
    connect(strip, &ThumbStrip::sig_remove, this, &MainWindow::remove_path);
    v->addWidget(strip);
    return right;
}

void MainWindow::_toggle_log(bool show) {
    log_panel->setVisible(show);
}

void MainWindow::log(const QString& text) {
    // Each call adds one paragraph. Whether the view scrolls to it is decided by the scroll bar
    // connections in _build_right.
    log_box->appendPlainText(text);
}
