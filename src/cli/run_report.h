// SPDX-License-Identifier: MIT
// Runs a batch worker to its end and reports on stdout: the window's log lines and summary, or
// with --events one JSON object per line for dashboards and schedulers:
//   {"event": "start", "total": N, ...}                 (plus the fields of `start`)
//   {"event": "file", "seq", "source", "status": "done", "target"}
//   {"event": "file", "seq", "source", "status": "skipped", "reason": "name exists"}
//   {"event": "file", "seq", "source", "status": "failed", "reason": "<message>"}
//   {"event": "error", "reason"}                       (the run itself failed)
//   {"event": "finish", "total", "success", "skipped", "failed", "cancelled"}
#pragma once

#include <QJsonObject>

class BatchWorker;

namespace cli {

// Exit code of a run that was interrupted (Ctrl+C): the running files finish, no new one starts.
inline constexpr int EXIT_INTERRUPTED = 130;

// Starts `worker`, waits for it and returns the exit code: 0 when no file failed, 1 when one did,
// EXIT_INTERRUPTED after Ctrl+C. `start` adds fields to the start event.
int run_and_report(BatchWorker& worker, bool events, const QJsonObject& start = {});

} // namespace cli
