// SPDX-License-Identifier: MIT
// One undo history for the layer settings (from the panels and from the canvas) and for steps
// of other parts (removals from the image list, a reset that also touches the output settings).
// A step is pushed once its change is in place.
#pragma once

#include "model/overlay_params.h"

#include <QObject>
#include <QString>
#include <functional>

class LayerEditor;
class QUndoStack;

namespace layers {
// Steps the undo history keeps.
inline constexpr int HISTORY_STEPS = 200;
} // namespace layers

class LayerHistory : public QObject {
    Q_OBJECT
public:
    // A slider drag is one step, recorded at its release. Spin boxes leave the history's keys
    // to the window.
    explicit LayerHistory(LayerEditor* editor, QObject* parent = nullptr);

    // Pushes a step when the panels differ from the newest step; false when nothing changed
    // or a slider is still held. Steps with the same `merge_key` in quick succession merge, as
    // do typed texts of one layer.
    bool record_step(const QString& merge_key = {});
    // The panels as they read now are the newest step (after a restored session).
    void rebase();
    // A step made elsewhere whose effect is in place: `undo` and `redo` take it back and
    // make it again.
    void push(std::function<void()> undo, std::function<void()> redo);
    // A step that changes the layers as well as something else: the layers go back to
    // `layers_before` (and forward to what the panels read now) together with `other(true)`
    // on undo and `other(false)` on redo.
    void push_with_layers(const OverlayParams& layers_before, std::function<void(bool undo)> other);
    // Sets the panels to `layers` without recording a step; sig_restored follows.
    void restore(const OverlayParams& layers);

    void undo();
    void redo();
    int count() const;
    void clear();

signals:
    void sig_can_undo(bool can);
    void sig_can_redo(bool can);
    // The panels were set from the history: the window renders at once.
    void sig_restored();

private:
    LayerEditor* _editor;
    QUndoStack* _stack;
    OverlayParams _params; // the layers as the newest step left them
};
