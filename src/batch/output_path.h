// SPDX-License-Identifier: MIT
// Where the result of one batch job goes: naming rule, output format and duplicate policy.
#pragma once

#include "model/output_options.h"
#include "model/tokens.h"

#include <QString>
#include <optional>

class NameClaims;

namespace output_path {

// Output file for `src_path` in `out_dir`, or nullopt when the file is to be skipped. `seq` is the
// job's 1-based sequence number ("sequence" naming pads it to four digits, never cuts it). A
// "pattern:" naming fills in the photo's tokens (a separator in a value becomes "_") and raises
// std::runtime_error when the name comes out empty.
// Unknown naming keeps the source stem; an unknown format keeps the source extension where it can
// be written, else ".jpg"; an unknown policy behaves as "overwrite".
//
// Anything at a name counts as existing, a symbolic link included, even one that leads nowhere.
//
// Without `claims` only the file system is consulted. With `claims` the name is resolved and
// claimed in one step across the jobs sharing them: a name another job holds, or an input of the
// run, counts as existing, and under "overwrite" it gets the next free number rather than
// destroying that job's output or that input.
//
// `facts` stand in for the photo's header when given (a "pattern:" naming's tokens); otherwise
// the header is read when the naming needs it.
std::optional<QString> build_output_path(const QString& src_path, const QString& out_dir,
                                         const QString& naming, const QString& fmt, int seq,
                                         const QString& dup_policy, NameClaims* claims = nullptr,
                                         const tokens::PhotoFacts* facts = nullptr);

// The file name (stem and extension) build_output_path starts from, before the duplicate policy.
// Raises std::runtime_error as build_output_path does.
QString output_name(const QString& src_path, const QString& naming, const QString& fmt, int seq,
                    const tokens::PhotoFacts& facts);

// The extension (lower case, with its dot) of every output name build_output_path gives for
// `src_path` under the format `fmt`.
QString output_extension(const QString& src_path, const QString& fmt);

// The folder the outputs of a source found in `subfolder` go to: out_dir itself, or with
// keep_structure the subfolder under it. Throws std::runtime_error for a subfolder that is
// absolute or holds an empty, "." or ".." name, which could lead outside out_dir.
QString output_folder(const output_options::OutputOptions& opts, const QString& subfolder);

// The name the job of `src_path` with sequence number `seq` writes to in a run with `opts`. Every
// name a run writes to is resolved here; whatever must predict those names calls this too, with
// claims built from the run's inputs. Naming and the duplicate policy apply within
// output_folder(opts, subfolder); the sequence number counts across the whole run.
std::optional<QString> resolve_output_path(const QString& src_path,
                                           const output_options::OutputOptions& opts, int seq,
                                           NameClaims& claims, const QString& subfolder = {});

} // namespace output_path
