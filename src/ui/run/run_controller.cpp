// SPDX-License-Identifier: MIT
#include "ui/run/run_controller.h"

#include "app/i18n.h"
#include "app/run_log.h"
#include "app/run_progress.h"
#include "app/run_settings.h"
#include "batch/batch_worker.h"
#include "batch/staged_file.h"
#include "ui/desktop_notice.h"
#include "ui/dialogs.h"
#include "ui/output/output_settings_box.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Creates the folder with its missing parents; returns the system's error text, empty on success.
QString make_folder(const QString& dir) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(dir.toStdU16String()), ec);
    return ec ? QString::fromStdString(ec.message()) : QString();
}

} // namespace

RunController::RunController(Views views, OutputSettingsBox* output, QWidget* window)
    : QObject(window), _views(views), _output(output), _window(window) {
    connect(_views.cancel, &QPushButton::clicked, this, &RunController::cancel);
}

bool RunController::start(std::vector<SourceFile> files, OverlayParams layers) {
    const QString title = i18n::tr("dlg_cant_start");
    if (files.empty()) {
        dialogs::warning(_window, title, i18n::tr("msg_no_images"));
        return false;
    }
    output_options::OutputOptions opts = _output->options();
    opts.out_dir = opts.out_dir.trimmed();
    if (opts.out_dir.isEmpty()) {
        dialogs::warning(_window, title, i18n::tr("msg_no_outdir"));
        return false;
    }
    if (!output_options::naming_problem(opts.naming).isEmpty()) {
        dialogs::warning(_window, title, i18n::tr("msg_naming_pattern"));
        _output->edt_naming_pattern->setFocus();
        return false;
    }
    // Every file the layers need, once, rather than each photo failing or going out without it.
    try {
        layers = run_settings::resolve(layers);
    } catch (const run_settings::SettingsError& e) {
        dialogs::warning(_window, title,
                         e.missing.path.isEmpty() ? i18n::tr("msg_layer_no_font")
                                                  : i18n::tr("msg_layer_file", e.missing.path));
        return false;
    }
    if (const QString error = make_folder(opts.out_dir); !error.isEmpty()) {
        dialogs::critical(_window, title, i18n::tr("msg_outdir_fail", error));
        return false;
    }
    // Else every file would fail at its end, one by one.
    if (const QString error = StagedFile::cannot_stage_in(opts.out_dir); !error.isEmpty()) {
        dialogs::critical(_window, title, i18n::tr("msg_outdir_unwritable", error));
        return false;
    }

    _last_out_dir = opts.out_dir;
    _cancelled = false;
    emit sig_log(i18n::tr("log_start", qsizetype(files.size()), opts.out_dir));
    emit sig_started();
    _set_running(true);
    _views.progress->setValue(0);
    _views.progress->setFormat(QStringLiteral("0 / %1").arg(files.size()));
    _clock.start();

    _worker = new BatchWorker(std::move(files), std::move(layers), std::move(opts), this);
    connect(_worker, &BatchWorker::sig_progress, this, &RunController::show_progress);
    connect(_worker, &BatchWorker::sig_outcome, this,
            [this, worker = _worker](const JobOutcome& outcome) {
                worker->received();
                emit sig_log(run_log::line(outcome));
            });
    connect(_worker, &BatchWorker::sig_finished, this, &RunController::_on_finished);
    _worker->start();
    return true;
}

void RunController::cancel() {
    if (!_worker) return;
    _worker->cancel();
    _cancelled = true;
    emit sig_log(i18n::tr("log_cancel"));
    _views.cancel->setEnabled(false);
}

void RunController::_set_running(bool running) {
    _views.start->setEnabled(!running);
    _views.cancel->setEnabled(running);
    emit sig_running(running);
}

void RunController::show_progress(int done, int total, const QString& name) {
    // %p is the bar's own percentage placeholder.
    _views.progress->setFormat(QStringLiteral("%1 / %2  %p%").arg(done).arg(total));
    _views.progress->setValue(int(qint64(done) * 100 / std::max(1, total)));
    _views.status->setText(
        run_progress::status(name, run_progress::estimate(done, total, _clock.elapsed())));
    _views.status->show();
}

void RunController::_on_finished(const RunSummary& summary) {
    if (_worker) _worker->received();
    _set_running(false);
    _views.status->hide();
    emit sig_log(run_log::headline(summary));
    for (const QString& line : run_log::counts(summary))
        emit sig_log(line);
    for (const QString& failure : run_log::failures(summary))
        emit sig_log(QStringLiteral("  ") + failure);
    // sig_finished is the worker's last act, so the object can go; its destructor waits for
    // the few instructions its thread still has to run.
    if (_worker) _worker->deleteLater();
    _worker = nullptr;
    if (_close_after_run) {
        emit sig_close_wanted();
        return;
    }
    const QString text = run_log::box_text(summary, _cancelled);
    // The user went elsewhere while it ran: tell the desktop, before the box waits for them.
    if (!_window->isActiveWindow()) desktop_notice::send(i18n::tr("dlg_done_title"), text);

    QMessageBox box(QMessageBox::Information, i18n::tr("dlg_done_title"), text,
                    QMessageBox::NoButton, _window);
    const QPushButton* open = box.addButton(i18n::tr("btn_open_output"), QMessageBox::ActionRole);
    box.setDefaultButton(box.addButton(QMessageBox::Ok));
    dialogs::seam().exec_box(box);
    if (box.clickedButton() == open) open_output_folder();
}

void RunController::open_output_folder() {
    const QString folder =
        _last_out_dir.isEmpty() ? _output->edt_outdir->text().trimmed() : _last_out_dir;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    dialogs::seam().open_folder(folder);
}

bool RunController::close_after_run() {
    if (!_worker) return false;
    // Destroying a running QThread aborts the process, and cutting jobs off would lose files in
    // work: cancel, let the running jobs finish, and close once the run has ended.
    _close_after_run = true;
    if (_views.cancel->isEnabled()) cancel();
    return true;
}
