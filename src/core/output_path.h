// SPDX-License-Identifier: MIT
// Where the result of one batch job goes: naming rule, output format and duplicate policy.
#pragma once

#include <QString>
#include <optional>

class NameClaims;

namespace tasks {

// Output file for `src_path` in `out_dir`, or nullopt when the file is to be skipped. `seq` is the
// job's 1-based sequence number ("sequence" naming pads it to four digits, never cuts it).
// Unknown naming keeps the source stem; an unknown format keeps the source extension where it can
// be written, else ".jpg"; an unknown policy behaves as "overwrite".
//
// Without `claims` only the file system is consulted. With `claims` the name is resolved and
// claimed in one step across the jobs sharing them: a name another job holds counts as existing,
// and under "overwrite" it gets the next free number rather than destroying that job's output.
std::optional<QString> build_output_path(const QString& src_path, const QString& out_dir,
                                         const QString& naming, const QString& fmt, int seq,
                                         const QString& dup_policy, NameClaims* claims = nullptr);

} // namespace tasks
