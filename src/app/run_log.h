// SPDX-License-Identifier: MIT
// The words of a batch run, for the window's log and the command-line tool alike.
#pragma once

#include "batch/batch_worker.h"
#include "batch/job_outcome.h"

#include <QString>
#include <QStringList>

namespace run_log {

// "<source> :: <detail>": the failure as the log's failure list names it.
QString failure(const JobOutcome& outcome);

// The log line of a finished job: "[OK] name", "[Skipped] Name exists: name" or
// "[Failed] <source> :: <detail>"; empty for a job that never started.
QString line(const JobOutcome& outcome);

// The summary line, then one line per failure and one for what stopped the run, if anything.
QStringList summary(const RunSummary& summary);

} // namespace run_log
