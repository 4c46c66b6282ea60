// SPDX-License-Identifier: MIT
// A photo's own adjustment: the keys of its layers that were changed for that photo alone, on
// top of the layers every photo gets. The keys it does not hold follow those layers, so a later
// change for every photo still reaches it.
#pragma once

#include "model/overlay_params.h"

#include <QString>
#include <map>

namespace adjustment {

// A photo's path -> the changed keys of its layers; a layer without changes is absent.
using Adjustments = std::map<QString, OverlayParams>;

// `batch` with the keys of `changed` in their place. A size given in one unit replaces its twin
// in the other ("font_size" drops the batch's "font_size_percent", and back).
OverlayParams apply(OverlayParams batch, const OverlayParams& changed);

// `changed` with every key that differs between `before` and `after` taken from `after`: the
// adjustment after an edit that turned `before` into `after`. A key `after` lacks follows the
// batch again, except "scale_basis", whose absence means the width.
OverlayParams with_changes(OverlayParams changed, const OverlayParams& before,
                           const OverlayParams& after);

// No layer holds a key.
bool is_empty(const OverlayParams& changed);

} // namespace adjustment
