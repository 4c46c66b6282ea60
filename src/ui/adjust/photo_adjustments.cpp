// SPDX-License-Identifier: MIT
#include "ui/adjust/photo_adjustments.h"

#include "ui/layers/layer_editor.h"

PhotoAdjustments::PhotoAdjustments(LayerEditor* layers, QObject* parent)
    : QObject(parent), _layers(layers) {}

bool PhotoAdjustments::has_adjustment(const QString& path) const {
    return _adjustments.count(path) > 0;
}

void PhotoAdjustments::edit_photo(const QString& path) {
    emit sig_edit_wanted(path);
}

void PhotoAdjustments::set_mode(Mode mode) {
    // Asking for the current mode does nothing: no settle, no panel change and no signal.
    if (mode == _mode) return;
    // Edits pending in "This photo" mode are stored as the photo's adjustment before the panels
    // change.
    _settle();
    // Entering "This photo" keeps the panels' layers as the batch; leaving it puts the batch back
    // on the panels.
    if (mode == Mode::ThisPhoto)
        _batch = _layers->collect();
    else
        _layers->apply(_batch, false);
    // The mode is set before _show(), which acts only in "This photo" mode.
    _mode = mode;
    _show();
    emit sig_mode_changed(mode);
}

void PhotoAdjustments::set_photo(const QString& path) {
    // Reselecting the same photo leaves pending edits unsettled.
    if (path == _photo) return;
    _settle();
    _photo = path;
    _show();
}

OverlayParams PhotoAdjustments::batch_layers() const {
    // In "This photo" mode the panels show one photo, so the batch is the copy kept in _batch;
    // otherwise the panels are the batch.
    return _mode == Mode::ThisPhoto ? _batch : _layers->collect();
}

OverlayParams PhotoAdjustments::layers_of(const QString& path) const {
    // The selected photo in "This photo" mode is read from the panels, so edits not yet settled
    // are included.
    if (_mode == Mode::ThisPhoto && path == _photo) return _layers->collect();
    const auto it = _adjustments.find(path);
    // Any other photo is the batch with its own keys applied, or the batch alone when it has none.
    return it == _adjustments.end() ? batch_layers()
                                    : adjustment::apply(batch_layers(), it->second);
}

PhotoAdjustments::State PhotoAdjustments::state() {
    // Pending edits are settled first, which is why this is not const.
    _settle();
    return {batch_layers(), _adjustments};
}

void PhotoAdjustments::restore(const State& state) {
    // Same split as set_mode(): the batch goes to _batch or onto the panels, depending on the
    // mode.
    if (_mode == Mode::ThisPhoto)
        _batch = state.batch;
    else
        _layers->apply(state.batch, false);
    _set_adjustments(state.adjustments);
    _show();
}

void PhotoAdjustments::reset_photo() {
    _settle();
    adjustment::Adjustments next = _adjustments;
    // Erasing a photo that has no adjustment leaves the map equal, so no sig_changed is emitted.
    next.erase(_photo);
    _set_adjustments(std::move(next));
    _show();
}

void PhotoAdjustments::apply_to_all() {
    _settle();
    const auto it = _adjustments.find(_photo);
    if (it == _adjustments.end()) return;
    // The new batch is the old one with the photo's keys applied, so the photo's own entry is then
    // redundant and is removed.
    const OverlayParams batch = adjustment::apply(batch_layers(), it->second);
    if (_mode == Mode::ThisPhoto)
        _batch = batch;
    else
        _layers->apply(batch, false);
    adjustment::Adjustments next = _adjustments;
    next.erase(_photo);
    _set_adjustments(std::move(next));
    _show();
}

adjustment::Adjustments PhotoAdjustments::take(const QStringList& paths) {
    _settle();
    // `kept` starts as a copy; only paths that have an entry move into `taken`, and unknown paths
    // are ignored.
    adjustment::Adjustments taken, kept = _adjustments;
    for (const QString& path : paths)
        if (const auto it = kept.find(path); it != kept.end()) {
            taken.insert(*it);
            kept.erase(it);
        }
    _set_adjustments(std::move(kept));
    return taken;
}

void PhotoAdjustments::put_back(const adjustment::Adjustments& taken) {
    adjustment::Adjustments next = _adjustments;
    for (const auto& [path, changed] : taken)
        next[path] = changed;
    _set_adjustments(std::move(next));
    // The panels are refreshed only when the selected photo got its keys back.
    if (taken.count(_photo)) _show();
}

void PhotoAdjustments::_show() {
    if (_mode != Mode::ThisPhoto) return;
    const auto it = _adjustments.find(_photo);
    _layers->apply(it == _adjustments.end() ? _batch : adjustment::apply(_batch, it->second),
                   false);
    // _shown records the panels right after applying, so the next _settle() sees only the user's
    // edits.
    _shown = _layers->collect();
}

void PhotoAdjustments::_settle() {
    // There is nothing to settle in "All photos" mode or when no photo is selected.
    if (_mode != Mode::ThisPhoto || _photo.isEmpty()) return;
    OverlayParams now = _layers->collect();
    if (now == _shown) return;
    adjustment::Adjustments next = _adjustments;
    const auto it = next.find(_photo);
    // The edits between _shown and `now` are merged into the photo's existing keys, or into an
    // empty set when it has none.
    OverlayParams changed = adjustment::with_changes(
        it == next.end() ? OverlayParams{} : it->second, _shown, now);
    // An adjustment left with no keys is removed rather than kept empty.
    if (adjustment::is_empty(changed))
        next.erase(_photo);
    else
        next[_photo] = std::move(changed);
    // Later settles compare against these panels, so the same edit is never applied twice.
    _shown = std::move(now);
    _set_adjustments(std::move(next));
}

void PhotoAdjustments::_set_adjustments(adjustment::Adjustments adjustments) {
    // sig_changed fires only when the adjustments really differ.
    if (adjustments == _adjustments) return;
    _adjustments = std::move(adjustments);
    emit sig_changed();
}
