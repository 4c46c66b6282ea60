// SPDX-License-Identifier: MIT
// A batch run resolved ahead of time, so that its files can be shared out between processes or
// machines (shards) that each write only the names given to them.
//
// Text form, UTF-8, one record per line, fields separated by tabs:
//   # tessarin-plan 2
//   # out_dir<TAB>/abs/out      (also naming, format, quality, dup_policy; resize, copyright
//                               and artist when set; keep_metadata, strip_gps and keep_structure
//                               "true" when on)
//   # params<TAB>{...}         (the layers as compact JSON, overlay and font paths absolute)
//   1<TAB>/abs/src/a.jpg<TAB>/abs/out/a_processed.jpg
//   2<TAB>/abs/src/caf\xE9.png<TAB>SKIP
//   # end<TAB>2                 (the number of entries: a plan cut short is refused)
// Paths (out_dir, sources, targets) keep the bytes of names that are not valid UTF-8: such a
// byte is written \xHH (two upper-case hex digits, 80 to FF) and a backslash \\, so a shard reads
// back the very bytes. Version 1 (no closing line, paths as plain text) is still read.
#pragma once

#include "model/output_options.h"
#include "model/overlay_params.h"
#include "model/source_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

namespace run_plan {

// A plan that cannot be made or read; what() says which path or line, and why.
class PlanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PlannedFile {
    int seq = 0;                   // the file's 1-based position in the run's list
    QString source;                // absolute
    std::optional<QString> target; // absolute, in the output folder; nullopt: skipped
};

struct Plan {
    output_options::OutputOptions opts; // out_dir absolute
    OverlayParams params;               // overlay and font paths absolute
    std::vector<PlannedFile> files;
};

// Resolves every output name of `files` (in list order, the run's sequence numbers) with the
// resolver of a run, against the files on disk and against each other. Relative paths are made
// absolute against the current folder, as the run would read them. PlanError for a path holding
// a tab or a line break, which the text form cannot carry.
Plan make_plan(const QStringList& files, OverlayParams params, output_options::OutputOptions opts);
// The same for files with the folders they were found in: with opts.keep_structure each target
// lies in its source's subfolder under out_dir, which the plan's targets carry to every shard.
Plan make_plan(const std::vector<SourceFile>& files, OverlayParams params,
               output_options::OutputOptions opts);

QByteArray to_text(const Plan& plan);

// Reads the text form; PlanError (prefixed with `name`) when it is malformed or cut short (no
// closing line, or one with another count), when two files share a target, when a target lies
// outside the output folder (or below it, unless the plan keeps the folder structure) or names a
// source of the plan.
Plan parse(const QByteArray& text, const QString& name);
Plan load(const QString& path);

// Shard k of n (1 <= k <= n): the files on plan lines k, k + n, k + 2n, ...
std::vector<PlannedFile> shard(const std::vector<PlannedFile>& files, int k, int n);

} // namespace run_plan
