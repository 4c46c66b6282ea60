// SPDX-License-Identifier: MIT
// The per-file job of a batch run: decode, composite at full size, name, encode, save.
#pragma once

#include "model/output_options.h"
#include "model/overlay_params.h"

#include <QString>
#include <optional>

class NameClaims;

namespace tasks {

// Marks the text of a job that the duplicate policy skipped; the source path follows.
inline const QString SKIPPED_PREFIX = QStringLiteral("SKIPPED:");

// ok with the output path, ok with SKIPPED_PREFIX + source path, or failure with
// "<source path> :: <message>".
struct JobResult {
    bool ok = false;
    QString text;
};

// Never throws. The output appears under its final name only once it is complete: a failing job
// leaves no file, and "overwrite" keeps the old file until the new one is in place. Under "rename"
// and "skip" a file that appears at the chosen name meanwhile is never replaced: the job moves on
// to the next free number, or is skipped. `claims` (shared by the jobs of one run, built from the
// run's inputs) keeps two jobs from settling on the same name and every job off the inputs; see
// build_output_path. Without it the job's own source is the one name held back.
JobResult process_one_file(const QString& src_path, const OverlayParams& params,
                           const OutputOptions& opts, int seq, NameClaims* claims = nullptr);

// The job of one file of a planned run, whose output name was resolved beforehand: `target`, or
// nullopt for a file the plan skips. Never throws. Under "overwrite" the target is replaced; under
// "rename" and "skip" a file found there (written by an earlier attempt of the same shard, or by
// someone else since the plan was made) is never replaced and the job counts as skipped, so a
// shard run again after a failure finishes what is left. A skipped file is not decoded.
JobResult process_planned_file(const QString& src_path, const OverlayParams& params,
                               const OutputOptions& opts, const std::optional<QString>& target);

} // namespace tasks
