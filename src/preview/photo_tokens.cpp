// SPDX-License-Identifier: MIT
#include "preview/photo_tokens.h"

#include "imageio/photo_facts.h"
#include "model/tokens.h"

namespace photo_tokens {

// Returns `params` unchanged when no text layer holds a token, so the file's header is only read
// when some token needs its value.
OverlayParams fill(const OverlayParams& params, const QString& path, int seq) {
    if (!tokens::has_tokens(params)) return params;
    // The token values come from the path, the 1-based `seq` and the header facts read by facts()
    // below.
    return tokens::expand_params(params, tokens::values_for(path, seq, facts(path)));
}

tokens::PhotoFacts facts(const QString& path) {
    return photo_facts::read(path);
}

QDateTime taken_at(const QString& path) {
    const std::optional<tokens::Taken> when = tokens::when_taken(path, facts(path));
    if (!when) return {};
    // A date without a time becomes that date at midnight.
    return QDateTime(when->date, when->time.value_or(QTime(0, 0)));
}

} // namespace photo_tokens
