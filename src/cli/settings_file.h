// SPDX-License-Identifier: MIT
// The layers of --params and of a plan as every command reads them: strictly, with the run's
// defaults filled in and the files they need checked before any photo is read.
#pragma once

#include "app/preset.h"

namespace cli {

// A preset, a session or a plain parameter file; InputError naming the file and the member for
// anything the file cannot mean (an unknown kind or key included). Values fitted into the
// panels' ranges are noted on stderr.
preset::Preset read_params_file(const QString& path);

// The layers resolved for a run (run_settings::resolve): InputError "SOURCE: sticker.path: not
// found: logo.png" for a file a layer needs; one warning per text layer whose font lacks
// characters of its text, on stderr.
OverlayParams resolved_layers(OverlayParams layers, const QString& source);

} // namespace cli
