// SPDX-License-Identifier: MIT
// One batch run on a small thread pool, reporting outcomes through queued signals.
#pragma once

#include "base/tsan_sync.h"
#include "batch/job_outcome.h"
#include "batch/run_plan.h"
#include "model/output_options.h"
#include "model/overlay_params.h"
#include "model/source_file.h"

#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <vector>

// What a run came to. written + skipped + failed + cancelled == total, also when `run_error`
// stopped the run: the files it never reached count as cancelled (not processed).
struct RunSummary {
    int total = 0;
    int written = 0;
    int skipped = 0;
    int failed = 0;
    int cancelled = 0;          // never started: the run was cancelled or stopped first
    QList<JobOutcome> failures; // in the order they finished
    QString run_error; // what stopped the run itself, e.g. "std::bad_alloc: ..."; not a file
};

Q_DECLARE_METATYPE(RunSummary)

// Processes its own copy of the file list; a failing file never stops the others. Each job that
// ran gives one sig_outcome then one sig_progress, in the order the jobs finish; sig_finished
// comes exactly once, last. Sequence numbers follow the list order whatever order the jobs
// finish in.
//
// cancel() drops the jobs that have not started. Jobs already running still write their files,
// and they are reported and counted like any other, so the log and the summary match what is on
// disk. A worker is used for one run only. The worker speaks no language: app/run_log words it.
class BatchWorker : public QThread {
    Q_OBJECT
public:
    BatchWorker(QStringList files, OverlayParams params, output_options::OutputOptions opts,
                QObject* parent = nullptr);
    // Files with the folders they were found in, for opts.keep_structure.
    BatchWorker(std::vector<SourceFile> files, OverlayParams params,
                output_options::OutputOptions opts, QObject* parent = nullptr);
    // A planned run (or one shard of it): every file goes to its planned target, or is skipped.
    BatchWorker(std::vector<run_plan::PlannedFile> planned, OverlayParams params,
                output_options::OutputOptions opts, QObject* parent = nullptr);
    // Cancels and waits, so the object never dies while its thread runs.
    ~BatchWorker() override;

    // Safe from any thread; one-way.
    void cancel() { _cancel.store(true); }

    // A queued signal copies its arguments on the worker's thread and hands them over through
    // Qt's own locks, which the thread checker cannot see. Receivers of sig_outcome and
    // sig_finished call this first; it is nothing outside such builds.
    void received() const { tsan_sync::received(this); }

signals:
    void sig_outcome(JobOutcome outcome);
    void sig_progress(int done, int total, QString name);
    void sig_finished(RunSummary summary);

protected:
    void run() override;

private:
    void _run_pool(RunSummary& summary);

    const std::vector<SourceFile> _files;
    const std::vector<run_plan::PlannedFile> _planned; // empty unless the run was planned
    const OverlayParams _params;
    const output_options::OutputOptions _opts;
    std::atomic_bool _cancel{false};
};
