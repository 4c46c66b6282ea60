// SPDX-License-Identifier: MIT
// One batch run on a small thread pool, reporting to the window through queued signals.
#pragma once

#include "batch/run_plan.h"
#include "model/output_options.h"
#include "model/overlay_params.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <vector>

namespace tasks {

// Jobs run at once: min(4, max(1, logical_processors)); a count of 0 means "unknown".
int pool_size(int logical_processors);

} // namespace tasks

// Processes its own copy of the file list; a failing file never stops the others. Each finished
// file gives one sig_log then one sig_progress, in the order the jobs finish; sig_finished comes
// exactly once, last. Sequence numbers follow the list order whatever order the jobs finish in.
//
// cancel() drops the jobs that have not started. Jobs already running still write their files,
// and they are reported and counted like any other, so the log and the summary match what is on
// disk. A worker is used for one run only.
class BatchWorker : public QThread {
    Q_OBJECT
public:
    BatchWorker(QStringList files, OverlayParams params, tasks::OutputOptions opts,
                QObject* parent = nullptr);
    // A planned run (or one shard of it): every file goes to its planned target, or is skipped.
    BatchWorker(std::vector<run_plan::PlannedFile> planned, OverlayParams params,
                tasks::OutputOptions opts, QObject* parent = nullptr);
    // Cancels and waits, so the object never dies while its thread runs.
    ~BatchWorker() override;

    // Safe from any thread; one-way.
    void cancel() { _cancel.store(true); }

signals:
    // Each finished file's outcome, just before its sig_log line: the job's sequence number,
    // source, and success flag with text as tasks::JobResult has them.
    void sig_result(int seq, QString source, bool ok, QString text);
    void sig_progress(int done, int total, QString name);
    void sig_log(QString text);
    void sig_finished(int total, int success, QStringList errors);

protected:
    void run() override;

private:
    void _run_pool(int& success, QStringList& errors);

    const QStringList _files;
    const std::vector<run_plan::PlannedFile> _planned; // empty unless the run was planned
    const OverlayParams _params;
    const tasks::OutputOptions _opts;
    std::atomic_bool _cancel{false};
};
