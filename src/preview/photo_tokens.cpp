// SPDX-License-Identifier: MIT
#include "preview/photo_tokens.h"

#include "imageio/photo_facts.h"
#include "model/tokens.h"

namespace photo_tokens {

OverlayParams fill(const OverlayParams& params, const QString& path, int seq) {
    if (!tokens::has_tokens(params)) return params;
    return tokens::expand_params(params, tokens::values_for(path, seq, photo_facts::read(path)));
}

} // namespace photo_tokens
