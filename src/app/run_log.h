// SPDX-License-Identifier: MIT
// The words of a batch run, for the window's log and the command-line tool alike.
#pragma once

#include "batch/batch_worker.h"
#include "batch/job_outcome.h"

#include <QString>
#include <QStringList>

namespace run_log {

// The cause of a failed job in the interface's language, without the source's own name: causes
// given in fixed words are worded by the catalogue; any other is kept as it came, after the
// failed step's word where the language has one.
QString reason(const JobOutcome& outcome);

// Why `source` could not be read, without its own name: a known cause in the catalogue's words,
// any other as the decoder gave it. For the canvas, the strip and the review.
QString decode_reason(const QString& source, const QString& detail);

// "<source> :: <reason>": the failure as the log's failure list names it.
QString failure(const JobOutcome& outcome);

// The log line of a finished job: "[OK] name", "[Skipped] Name exists: name" or
// "[Failed] <source> :: <reason>"; empty for a job that never started.
QString line(const JobOutcome& outcome);

// "Finished: total T, success S, failed F"; F counts files, so that T is S + F + the skipped and
// the not processed ones; what stopped the run itself is listed by failures().
QString headline(const RunSummary& summary);

// What a run that did not simply end adds to its summary: "Cancelled: N not processed" when it
// was cancelled before every file began ("Not processed: N" when the run itself failed),
// "Skipped (name exists): N" when files were skipped.
// Empty for a run that ended normally with nothing skipped.
QStringList counts(const RunSummary& summary);

// "[Failure] <source> :: <reason>" per failed file, then what stopped the run, if anything.
QStringList failures(const RunSummary& summary);

// The text of the window's summary box: the run's totals, under a first line that says whether
// the run finished or was cancelled, then counts().
QString box_text(const RunSummary& summary, bool cancelled);

} // namespace run_log
