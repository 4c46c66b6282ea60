// SPDX-License-Identifier: MIT
// Runs a batch worker to its end and reports on stdout: the window's log lines and summary, or
// with --events one JSON object per line for dashboards and schedulers:
//   {"event": "start", "total": N, ...}                 (plus the fields of `start`)
//   {"event": "file", "seq", "source", "status": "done", "target"}
//   {"event": "file", "seq", "source", "status": "skipped", "reason": "name exists"}
//   {"event": "file", "seq", "source", "status": "failed", "reason": "<message>"}
//   {"event": "error", "reason"}                       (the run itself failed)
//   {"event": "finish", "total", "success", "skipped", "failed", "failed_sources": [...],
//    "cancelled", "not_processed", "shard" (when `start` has one)}
// total = success + skipped + failed + not_processed in every finish record and summary.
#pragma once

#include "batch/job_outcome.h"

#include <QJsonObject>
#include <QList>

class BatchWorker;

namespace cli {

// Exit code of a run stopped by SIGINT (130), SIGTERM (143) or SIGHUP (129), the shells' own
// 128 + signal: the running files finish, no new one starts.
constexpr int exit_stopped(int signal) {
    return 128 + signal;
}

// A path given by name that is not there: a failed file of the run, reported before the others.
JobOutcome missing_path(const QString& path);

// Starts `worker`, waits for it and returns the exit code: 0 when no file failed, 1 when one did
// (`failed_before` counts too) or when the log or events could not be written (the run is then
// cancelled, and the reason printed on stderr), exit_stopped() after a stop signal. `start` adds
// fields to the start event.
int run_and_report(BatchWorker& worker, bool events, const QJsonObject& start = {},
                   const QList<JobOutcome>& failed_before = {});

} // namespace cli
