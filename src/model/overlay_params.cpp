// SPDX-License-Identifier: MIT
#include "model/overlay_params.h"

namespace {
// Indexed by the enumerator's value, so this order must match OverlayKind: index 0 is
// TextWatermark, index 3 is FreeText.
const std::array<QString, 4> KIND_IDS = {QStringLiteral("text_watermark"),
                                         QStringLiteral("image_watermark"),
                                         QStringLiteral("sticker"), QStringLiteral("free_text")};
}

QString kind_id(OverlayKind kind) {
    return KIND_IDS[static_cast<std::size_t>(kind)];
}

// Linear search through kind_id; the match is case-sensitive, so "Sticker" gives nullopt.
std::optional<OverlayKind> kind_from_id(const QString& id) {
    for (OverlayKind k : ALL_KINDS)
        if (kind_id(k) == id) return k;
    return std::nullopt;
}
