// SPDX-License-Identifier: MIT
// The job of one file of a batch run: name, decode, composite at full size, encode, save.
#pragma once

#include "batch/job_outcome.h"
#include "batch/job_target.h"
#include "model/output_options.h"
#include "model/overlay_params.h"

#include <QString>
#include <atomic>

namespace job {

// Never throws. In order: `cancel` (a set flag gives Cancelled), the name from `target` (none:
// Skipped, nothing read), the staged output file (a folder that cannot take it fails the job as
// Write before the source is opened), the source read strip by strip through the composite into
// the encoder, then the file put in place. The output appears under its final name only once it
// is complete: a failing job leaves no file, and "overwrite" keeps the old file until the new one
// is in place.
//
// A JPEG that the strict streaming decoder refuses is read once more with the tolerant whole
// decode (libjpeg warns harmlessly about many cameras' files); no other failure is retried.
JobOutcome run_job(int seq, const QString& source, const OverlayParams& params,
                   const output_options::OutputOptions& opts, JobTarget& target,
                   const std::atomic_bool& cancel) noexcept;

} // namespace job
