// SPDX-License-Identifier: MIT
// Remembered settings: the last session comes back at start, and "Reset to defaults" forgets it.
#include "ui/main_window.h"

#include "app/i18n.h"
#include "app/session.h"

#include "ui/thumb_strip.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <cstdio>

void MainWindow::restore_session() {
    _remember_session = true;
    const QString file = session::path();
    if (!QFileInfo::exists(file)) return;
    session::Session last;
    try {
        last = session::load(file);
    } catch (const std::exception& e) {
        // Left in place: the next save replaces it, and until then it can be looked at.
        log(i18n::tr("log_session_unreadable", QString::fromUtf8(e.what())));
        return;
    }
    _apply_layers(last.preset.layers);
    _apply_output(last.preset.output);
    if (!last.out_dir.isEmpty()) edt_outdir->setText(last.out_dir);
    if (!last.geometry.isEmpty()) restoreGeometry(last.geometry);
    strip->chk_subfolders->setChecked(last.include_subfolders);
    // Undo starts from the restored settings, not from the defaults behind them.
    _history_params = collect_params();
    _refresh_menu_marks();
    schedule_preview();
}

void MainWindow::_save_session() {
    if (!_remember_session) return;
    try {
        session::save(session::path(), collect_params(), _output_options(edt_outdir->text()),
                      saveGeometry(), strip->chk_subfolders->isChecked());
    } catch (const std::exception& e) {
        // At close there is no window left to tell; the settings of this session are lost.
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void MainWindow::reset_to_defaults() {
    _apply_layers({}, false);
    _apply_output({});
    edt_outdir->setText(_default_outdir());
    QFile::remove(session::path());
    log(i18n::tr("log_reset_defaults"));
    schedule_preview();
}
