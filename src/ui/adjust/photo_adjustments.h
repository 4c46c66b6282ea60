// SPDX-License-Identifier: MIT
// Per-photo adjustments: whether the panels stand for every photo ("All photos") or for the
// selected one ("This photo"), each photo's own changed keys, and the layers a photo is drawn
// with. In "This photo" mode the panels show the selected photo's layers and what is changed in
// them is kept as its adjustment, while the layers every photo gets are held here unchanged.
#pragma once

#include "model/adjustment.h"
#include "model/overlay_params.h"

#include <QObject>
#include <QString>
#include <QStringList>

class LayerEditor;

class PhotoAdjustments : public QObject {
    Q_OBJECT
public:
    enum class Mode { AllPhotos, ThisPhoto };
    // What the undo history keeps: the layers every photo gets and every adjustment.
    struct State {
        OverlayParams batch;
        adjustment::Adjustments adjustments;
        bool operator==(const State&) const = default;
    };

    explicit PhotoAdjustments(LayerEditor* layers, QObject* parent = nullptr);

    // Whether the photo at `path` has layer keys of its own.
    bool has_adjustment(const QString& path) const;
    // Every photo's adjustment, by path; a photo no longer listed may keep one (a session's).
    const adjustment::Adjustments& adjustments() const { return _adjustments; }
    // Asks for `path` to be selected and shown in "This photo" mode (sig_edit_wanted; the
    // window selects it and switches the mode).
    void edit_photo(const QString& path);

    Mode mode() const { return _mode; }
    // Settles a pending edit, then sets the panels to what the mode stands for. Emits
    // sig_mode_changed when the mode changes.
    void set_mode(Mode mode);
    // The selected photo. In "This photo" mode a pending edit is kept for the photo selected
    // before, and the panels then show the new one's layers.
    void set_photo(const QString& path);
    QString photo() const { return _photo; }

    // The layers every photo gets.
    OverlayParams batch_layers() const;
    // The layers the photo at `path` is drawn with.
    OverlayParams layers_of(const QString& path) const;

    // The state after keeping what the panels changed for the selected photo ("This photo").
    State state();
    // Sets the batch layers and every adjustment; the panels follow the mode.
    void restore(const State& state);

    // The selected photo's adjustment dropped, or made the batch layers (the photo's layers then
    // stand for every photo, and no photo's own keys change). The panels follow.
    void reset_photo();
    void apply_to_all();
    // Removes the adjustments of `paths` and returns them, for putting back.
    adjustment::Adjustments take(const QStringList& paths);
    void put_back(const adjustment::Adjustments& taken);

signals:
    // Which photos have an adjustment, or what one holds, changed.
    void sig_changed();
    void sig_mode_changed(PhotoAdjustments::Mode mode);
    void sig_edit_wanted(const QString& path);

private:
    // The panels as the mode and the selected photo want them.
    void _show();
    // In "This photo" mode, what the panels changed since _show() goes into the photo's keys.
    void _settle();
    void _set_adjustments(adjustment::Adjustments adjustments);

    LayerEditor* _layers;
    Mode _mode = Mode::AllPhotos;
    QString _photo;
    OverlayParams _batch;  // the layers every photo gets, while in "This photo" mode
    OverlayParams _shown;  // the panels as _show() left them
    adjustment::Adjustments _adjustments;
};
