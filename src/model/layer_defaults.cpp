// SPDX-License-Identifier: MIT
#include "model/layer_defaults.h"

namespace layer_defaults {

Placement placement(OverlayKind kind) {
    switch (kind) {
    case OverlayKind::TextWatermark:
        return {"br", 30};
    case OverlayKind::ImageWatermark:
        return {"br", 30};
    case OverlayKind::Sticker:
        return {"cc", 0};
    case OverlayKind::FreeText:
        return {"tl", 20};
    }
    // Reached only for a kind outside the four cases above; it gives the sticker's centred
    // placement with no margin.
    return {"cc", 0};
}

} // namespace layer_defaults
