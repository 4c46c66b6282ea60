// SPDX-License-Identifier: MIT
// The live preview: the debounced refresh, the preview bases (loaded off the GUI thread and
// cached), the render handed to the canvas with the geometry it placed, and the canvas's
// gestures written back into the panels.
#pragma once

#include "model/overlay_params.h"
#include "preview/preview_engine.h"
#include "ui/preview_control/base_loader.h"

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <map>
#include <optional>

class ImageList;
class LayerEditor;
class LayerHistory;
class PreviewWidget;
class QTimer;

namespace preview_control {

inline constexpr int PREVIEW_MAX_SIDE = 1000;
// A refresh waits this long after the last change.
inline constexpr int DEBOUNCE_MS = 300;

// Clamp range of a size set by scaling on the canvas: font size for the text layers, scale
// percent for the image layers.
struct SizeLimits {
    int lowest;
    int highest;
};
inline const std::map<OverlayKind, SizeLimits> SIZE_LIMITS = {
    {OverlayKind::TextWatermark, {8, 200}},
    {OverlayKind::ImageWatermark, {5, 200}},
    {OverlayKind::Sticker, {5, 100}},
    {OverlayKind::FreeText, {8, 200}},
};

// A preview base in the cache, with the file's stamp when it was decoded.
struct PreviewBase {
    preview_engine::Picture picture;
    QSize full_size; // the source as decoded, upright
    std::optional<file_id::FileStamp> stamp;
};
// Base width over the source's width; 1.0 when the source's size is unknown.
double preview_scale(const PreviewBase& base);
// The picture as a pixmap, through its raw RGBA bytes.
QPixmap to_qpixmap(const preview_engine::Picture& image);
// Nearest integer, an exact half going to the even neighbour.
int round_half_even(double v);

} // namespace preview_control

class PreviewController : public QObject {
    Q_OBJECT
public:
    // Every settled change is recorded in `history` before it is rendered.
    PreviewController(PreviewWidget* canvas, ImageList* images, LayerEditor* layers,
                      LayerHistory* history, QObject* parent = nullptr);

    // A change: the menu marks at once, a render DEBOUNCE_MS after the last change.
    void schedule();
    // Renders the selected image now (when its base is in), recording a settled change first.
    void refresh();
    // A refresh is waiting for the debounce.
    bool is_pending() const;
    // The timer behind the debounce, for measuring and waiting.
    QTimer* debounce_timer() const { return _timer; }

    // What the last full render placed.
    const GeometryMap& last_geometry() const { return _last_geometry; }
    // The cached bases, at most 9, by path.
    const std::map<QString, preview_control::PreviewBase>& cache() const { return _cache; }
    // No base is being made or awaited.
    bool is_settled() const;
    BaseLoader* loader() const { return _bases; }
    // The size a canvas gesture started from, in the unit its panel shows.
    double resize_snapshot() const { return _resize_snapshot; }

    // The list's changes.
    void forget(const QStringList& paths);
    void clear();

    // The canvas's signals.
    void on_drag_begin(const QString& kind);
    void on_move(const QString& kind, double fx, double fy);
    void on_resize(const QString& kind, double factor);
    void on_rotate(const QString& kind, double angle);
    void on_text_edit(const QString& kind, const QString& text);
    // An arrow key on the canvas: the layer moves by (dx, dy) pixels of the photo.
    void on_nudge(const QString& kind, int dx, int dy);
    // Delete on the canvas: the selected layer is switched off, as one step.
    void on_switch_off(const QString& kind);

signals:
    void sig_log(const QString& line);

private:
    // The panels' layers with the tokens of the photo at `path`, numbered by its list position.
    OverlayParams _preview_params(const QString& path) const;
    // The cached base of `path` when its file is unchanged; otherwise asks the loader for it
    // and returns nothing.
    const preview_control::PreviewBase* _base(const QString& path);
    void _on_base_loaded(const BaseLoader::Result& result);
    void _render(const QString& path, const preview_control::PreviewBase& base);
    // Stores a base, dropping the entries farthest from the selection when 9 are held.
    void _store(const QString& path, const preview_control::PreviewBase& base);
    // Asks for the bases of the images beside the selected one, when not cached.
    void _prefetch_neighbours();

    PreviewWidget* _canvas;
    ImageList* _images;
    LayerEditor* _layers;
    LayerHistory* _history;
    QTimer* _timer;
    BaseLoader* _bases;
    std::map<QString, preview_control::PreviewBase> _cache;
    QString _base_wanted; // the path whose base the canvas waits for; empty for none
    GeometryMap _last_geometry;
    double _resize_snapshot = 0;
};
