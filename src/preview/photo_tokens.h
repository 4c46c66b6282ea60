// SPDX-License-Identifier: MIT
// The text tokens of the photo the window shows, for the window, which does not read EXIF.
#pragma once

#include "model/overlay_params.h"
#include "model/tokens.h"

#include <QDateTime>
#include <QString>

namespace photo_tokens {

// `params` with the text layers' tokens filled in from the file at `path`, `seq` being its
// 1-based place in the list. As given, and the file not read, when no text holds a brace.
OverlayParams fill(const OverlayParams& params, const QString& path, int seq);

// What the header of the file at `path` tells (blank when it cannot be read), for the naming
// patterns and the date sort; the same facts fill() reads.
tokens::PhotoFacts facts(const QString& path);

// When the photo at `path` was taken, as {date} tells it (tokens::when_taken on its facts),
// with a missing time read as midnight; invalid when nothing tells.
QDateTime taken_at(const QString& path);

} // namespace photo_tokens
