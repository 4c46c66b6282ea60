// SPDX-License-Identifier: MIT
#include "model/adjustment.h"

#include "model/relative_size.h"


namespace adjustment {
namespace {

// A size in pixels and its twin in percent: one replaces the other.
template <typename Px, typename Percent>
void keep_one_unit(LayerParams& p, const LayerParams& changed, Px px, Percent percent) {
    // When `changed` sets the pixel size but not the percent, the batch's percent is dropped, and
    // the reverse; when it sets both, both stay.
    if (changed.*px && !(changed.*percent)) (p.*percent).reset();
    if (changed.*percent && !(changed.*px)) (p.*px).reset();
}

// True as soon as any field of `p` holds a value.
bool has_keys(const LayerParams& p) {
    bool any = false;
    for_each_field([&](auto member) { any = any || (p.*member).has_value(); });
    return any;
}

} // namespace

// Fields `c` sets overwrite the batch's, and fields it leaves unset keep the batch's value. A
// layer the batch lacks is created empty first.
OverlayParams apply(OverlayParams batch, const OverlayParams& changed) {
    for (const auto& [kind, c] : changed) {
        LayerParams& p = batch[kind];
        for_each_field([&](auto member) {
            if (c.*member) p.*member = c.*member;
        });
        keep_one_unit(p, c, &LayerParams::font_size, &LayerParams::font_size_percent);
        keep_one_unit(p, c, &LayerParams::tile_spacing, &LayerParams::tile_spacing_percent);
        keep_one_unit(p, c, &LayerParams::margin, &LayerParams::margin_percent);
    }
    return batch;
}

OverlayParams with_changes(OverlayParams changed, const OverlayParams& before,
                           const OverlayParams& after) {
    // Only layers present in `after` are visited, and a layer new in `after` is compared against
    // an empty LayerParams.
    for (const auto& [kind, now] : after) {
        const auto it = before.find(kind);
        const LayerParams was = it == before.end() ? LayerParams{} : it->second;
        LayerParams c = changed[kind];
        for_each_field([&](auto member) {
            // An unchanged field keeps whatever the adjustment already held for it.
            if (was.*member == now.*member) return;
            if (now.*member)
                c.*member = now.*member;
            else
                (c.*member).reset();
        });
        // A removed scale_basis is stored as the width, because an absent key would follow the
        // batch instead.
        if (was.scale_basis && !now.scale_basis) c.scale_basis = relative_size::BASIS_WIDTH;
        // A layer left with no keys is erased, so that absence in the map means the layer has no
        // changes.
        if (has_keys(c))
            changed[kind] = c;
        else
            changed.erase(kind);
    }
    return changed;
}

bool is_empty(const OverlayParams& changed) {
    for (const auto& [kind, c] : changed)
        if (has_keys(c)) return false;
    return true;
}

} // namespace adjustment
