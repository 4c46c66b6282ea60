// SPDX-License-Identifier: MIT
// One batch job run on its own, as a run of one file does it.
#pragma once

#include "batch/job_outcome.h"
#include "model/output_options.h"
#include "model/overlay_params.h"

#include <optional>

namespace testutil {

// The job of `source` with sequence number `seq`, its name claimed in a run whose one input is
// `source`.
JobOutcome run_one(const QString& source, const OverlayParams& params,
                   const output_options::OutputOptions& opts, int seq = 1);

// The job of `source` in a planned run, writing to `target` (nullopt: the plan skips it).
JobOutcome run_planned(const QString& source, const OverlayParams& params,
                       const output_options::OutputOptions& opts, const std::optional<QString>& target);

} // namespace testutil
