// SPDX-License-Identifier: MIT
// Batch run control: start checks, progress, cancel, summary, output folder, log export, and
// closing while a run is going on.
#include "ui/main_window.h"

#include "app/i18n.h"
#include "app/run_log.h"
#include "app/run_progress.h"
#include "batch/batch_worker.h"
#include "batch/staged_file.h"
#include "ui/desktop_notice.h"
#include "ui/dialogs.h"
#include "ui/thumb_strip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Creates the folder with its missing parents; returns the system's error text, empty on success.
QString _make_folder(const QString& dir) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(dir.toStdU16String()), ec);
    return ec ? QString::fromStdString(ec.message()) : QString();
}

} // namespace

void MainWindow::start_processing() {
    const QString title = i18n::tr("dlg_cant_start");
    if (_records.isEmpty()) {
        dialogs::warning(this, title, i18n::tr("msg_no_images"));
        return;
    }
    const QString out_dir = edt_outdir->text().trimmed();
    if (out_dir.isEmpty()) {
        dialogs::warning(this, title, i18n::tr("msg_no_outdir"));
        return;
    }
    if (!output_options::naming_problem(_output_options(out_dir).naming).isEmpty()) {
        dialogs::warning(this, title, i18n::tr("msg_naming_pattern"));
        edt_naming_pattern->setFocus();
        return;
    }
    if (const QString error = _make_folder(out_dir); !error.isEmpty()) {
        dialogs::critical(this, title, i18n::tr("msg_outdir_fail", error));
        return;
    }
    // Else every file would fail at its end, one by one.
    if (const QString error = StagedFile::cannot_stage_in(out_dir); !error.isEmpty()) {
        dialogs::critical(this, title, i18n::tr("msg_outdir_unwritable", error));
        return;
    }

    std::vector<SourceFile> files;
    files.reserve(size_t(_records.size()));
    for (const ImageRecord& record : _records)
        files.push_back({record.path, record.subfolder});
    OverlayParams params = collect_params();
    output_options::OutputOptions opts = _output_options(out_dir);
    _last_out_dir = out_dir;
    log(i18n::tr("log_start", qsizetype(files.size()), out_dir));
    btn_log_toggle->setChecked(true);
    _set_running(true);
    progress->setValue(0);
    progress->setFormat(QStringLiteral("0 / %1").arg(files.size()));
    _run_clock.start();
    _save_session(); // a run is the settings' moment of use

    _worker = new BatchWorker(files, std::move(params), std::move(opts), this);
    connect(_worker, &BatchWorker::sig_progress, this, &MainWindow::_on_progress);
    connect(_worker, &BatchWorker::sig_outcome, this,
            [this, worker = _worker](const JobOutcome& outcome) {
                worker->received();
                log(run_log::line(outcome));
            });
    connect(_worker, &BatchWorker::sig_finished, this, &MainWindow::_on_finished);
    _worker->start();
}

output_options::OutputOptions MainWindow::_output_options(const QString& out_dir) const {
    output_options::OutputOptions opts;
    opts.out_dir = out_dir;
    opts.naming = cmb_naming->currentData().toString();
    if (opts.naming == output_options::NAMING_PATTERN) opts.naming += edt_naming_pattern->text();
    opts.format = cmb_format->currentData().toString();
    opts.quality = spin_quality->value(); // also while the box is disabled
    opts.dup_policy = cmb_dup->currentData().toString();
    opts.resize = _resize_choice();
    opts.keep_metadata = chk_keep_metadata->isChecked();
    opts.strip_gps = chk_strip_gps->isChecked();
    opts.keep_structure = chk_keep_structure->isChecked();
    return opts;
}

void MainWindow::cancel_processing() {
    if (!_worker) return;
    _worker->cancel();
    log(i18n::tr("log_cancel"));
    btn_cancel->setEnabled(false);
}

void MainWindow::_set_running(bool running) {
    btn_start->setEnabled(!running);
    btn_cancel->setEnabled(running);
    strip->set_inputs_enabled(!running);
    setCursor(running ? Qt::WaitCursor : Qt::ArrowCursor);
}

void MainWindow::_on_progress(int done, int total, const QString& name) {
    // %p is the bar's own percentage placeholder.
    progress->setFormat(QStringLiteral("%1 / %2  %p%").arg(done).arg(total));
    progress->setValue(int(qint64(done) * 100 / std::max(1, total)));
    lbl_run_status->setText(
        run_progress::status(name, run_progress::estimate(done, total, _run_clock.elapsed())));
    lbl_run_status->show();
}

void MainWindow::_on_finished(const RunSummary& summary) {
    if (_worker) _worker->received();
    _set_running(false);
    lbl_run_status->hide();
    log(run_log::headline(summary));
    for (const QString& line : run_log::counts(summary))
        log(line);
    for (const QString& failure : run_log::failures(summary))
        log(QStringLiteral("  ") + failure);
    // sig_finished is the worker's last act, so the object can go; its destructor waits for
    // the few instructions its thread still has to run.
    if (_worker) _worker->deleteLater();
    _worker = nullptr;
    if (_close_after_run) {
        close();
        return;
    }
    // The user went elsewhere while it ran: tell the desktop, before the box waits for them.
    if (!isActiveWindow())
        desktop_notice::send(i18n::tr("dlg_done_title"), run_log::box_text(summary));

    QMessageBox box(QMessageBox::Information, i18n::tr("dlg_done_title"),
                    run_log::box_text(summary), QMessageBox::NoButton, this);
    const QPushButton* open = box.addButton(i18n::tr("btn_open_output"), QMessageBox::ActionRole);
    box.setDefaultButton(box.addButton(QMessageBox::Ok));
    dialogs::seam().exec_box(box);
    if (box.clickedButton() == open) _open_output_folder();
}

void MainWindow::_open_output_folder() {
    const QString folder = _last_out_dir.isEmpty() ? edt_outdir->text().trimmed() : _last_out_dir;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    dialogs::seam().open_folder(folder);
}

void MainWindow::export_log() {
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

bool MainWindow::_defer_close_for_run() {
    if (!_worker) return false;
    // Destroying a running QThread aborts the process, and cutting jobs off would lose files in
    // work: cancel, let the running jobs finish, and close once the run has ended.
    _close_after_run = true;
    if (btn_cancel->isEnabled()) cancel_processing();
    return true;
}
