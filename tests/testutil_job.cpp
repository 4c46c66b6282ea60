// SPDX-License-Identifier: MIT
#include "testutil_job.h"

#include "batch/job.h"
#include "batch/job_target.h"
#include "batch/name_claims.h"

namespace testutil {

namespace {
// One flag that is never set, shared by every run, so no job started by these helpers is
// cancelled.
const std::atomic_bool NOT_CANCELLED{false};
} // namespace

JobOutcome run_one(const QString& source, const OverlayParams& params,
                   const output_options::OutputOptions& opts, int seq) {
    // The claims cover only this source, so the target names its output as a run of one file
    // would.
    NameClaims claims({source});
    ClaimedTarget target(source, opts, seq, claims);
    return job::run_job(seq, source, params, opts, target, NOT_CANCELLED);
}

JobOutcome run_planned(const QString& source, const OverlayParams& params,
                       const output_options::OutputOptions& opts, const std::optional<QString>& target) {
    PlannedTarget planned(target, opts);
    // Planned runs always use sequence number 1.
    return job::run_job(1, source, params, opts, planned, NOT_CANCELLED);
}

} // namespace testutil
