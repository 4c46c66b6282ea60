// SPDX-License-Identifier: MIT
// The text tokens of the photo the window shows, for the window, which does not read EXIF.
#pragma once

#include "model/overlay_params.h"

#include <QString>

namespace photo_tokens {

// `params` with the text layers' tokens filled in from the file at `path`, `seq` being its
// 1-based place in the list. As given, and the file not read, when no text holds a brace.
OverlayParams fill(const OverlayParams& params, const QString& path, int seq);

} // namespace photo_tokens
