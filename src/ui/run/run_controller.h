// SPDX-License-Identifier: MIT
// One batch run at a time from the window: the start checks, the worker, the progress row, the
// summary box and the desktop notice. The controls it drives are handed in; the output settings
// are read from their box at Start.
#pragma once

#include "model/overlay_params.h"
#include "model/source_file.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

class BatchWorker;
class OutputSettingsBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
struct RunSummary;

class RunController : public QObject {
    Q_OBJECT
public:
    struct Views {
        QPushButton* start;
        QPushButton* cancel;
        QProgressBar* progress;
        QLabel* status; // the last finished file, rate and time left
    };
    // Boxes open over `window`, which also decides whether the desktop is told at the end.
    RunController(Views views, OutputSettingsBox* output, QWidget* window);

    // Checks the list and the output settings (each refusal in its box, nothing logged), then
    // runs `files` in list order with `layers`. False when refused.
    bool start(std::vector<SourceFile> files, OverlayParams layers);
    // Asks the run to take no further files; those in work still finish and are reported.
    void cancel();
    bool is_running() const { return _worker != nullptr; }
    // During a run: cancels it and returns true; sig_close_wanted follows once its running jobs
    // have written their files. False while idle.
    bool close_after_run();
    // The folder of the last started run, else the one in the output box; nothing when it is
    // not a folder.
    void open_output_folder();
    // The progress row after `done` of `total` files, the last one `name`.
    void show_progress(int done, int total, const QString& name);
    // The run going on; null while idle.
    BatchWorker* worker() const { return _worker; }

signals:
    void sig_log(const QString& line);
    // Entering or leaving a run: the window's other inputs follow.
    void sig_running(bool running);
    // The checks passed and the run begins.
    void sig_started();
    void sig_close_wanted();

private:
    void _set_running(bool running);
    void _on_finished(const RunSummary& summary);

    Views _views;
    OutputSettingsBox* _output;
    QWidget* _window;
    BatchWorker* _worker = nullptr;
    QElapsedTimer _clock;          // since the run's Start
    QString _last_out_dir;         // as used by the last started run
    bool _cancelled = false;       // Cancel was pressed during this run
    bool _close_after_run = false; // a close waits for the cancelled run's files
};
