// SPDX-License-Identifier: MIT
#include "ui/preview_control/preview_controller.h"

#include "app/i18n.h"
#include "preview/photo_tokens.h"
#include "ui/base_panel.h"
#include "ui/broken_mark.h"
#include "ui/image_list/image_list.h"
#include "ui/image_panels.h"
#include "ui/layers/layer_editor.h"
#include "ui/layers/layer_history.h"
#include "ui/preview_widget.h"
#include "ui/text_panels.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cmath>

using preview_control::PreviewBase;
using preview_engine::Picture;

namespace preview_control {

QPixmap to_qpixmap(const Picture& image) {
    const unsigned char* bytes = image.rgba_bytes();
    const qsizetype count = static_cast<qsizetype>(image.width()) * image.height();
    bool opaque = true;
    for (qsizetype i = 0; i < count && opaque; ++i)
        opaque = bytes[i * 4 + 3] == 255;
    // Opaque, the picture converts, scales and paints without alpha, with the same colours.
    // The view keeps a copy of the picture, so pixels the pixmap shares stay alive.
    const QImage view(
        bytes, image.width(), image.height(), image.width() * 4,
        opaque ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888,
        [](void* held) { delete static_cast<Picture*>(held); }, new Picture(image));
    return QPixmap::fromImage(view);
}

int round_half_even(double v) {
    return static_cast<int>(std::nearbyint(v));
}

double preview_scale(const PreviewBase& base) {
    const int source_width = base.full_size.width();
    const int width = base.picture.width();
    return static_cast<double>(width) / (source_width > 0 ? source_width : width);
}

} // namespace preview_control

namespace {

bool is_text_kind(OverlayKind kind) {
    return kind == OverlayKind::TextWatermark || kind == OverlayKind::FreeText;
}

} // namespace

PreviewController::PreviewController(PreviewWidget* canvas, ImageList* images,
                                     LayerEditor* layers, LayerHistory* history, QObject* parent)
    : QObject(parent), _canvas(canvas), _images(images), _layers(layers), _history(history),
      _timer(new QTimer(this)),
      _bases(new BaseLoader(preview_control::PREVIEW_MAX_SIDE, this)) {
    _timer->setSingleShot(true);
    _timer->setInterval(preview_control::DEBOUNCE_MS);
    connect(_timer, &QTimer::timeout, this, &PreviewController::refresh);
    connect(_bases, &BaseLoader::sig_loaded, this, &PreviewController::_on_base_loaded);
}

bool PreviewController::is_pending() const {
    return _timer->isActive();
}

bool PreviewController::is_settled() const {
    return _bases->idle() && _base_wanted.isEmpty();
}

void PreviewController::schedule() {
    _layers->refresh_marks();
    _timer->start();
    // A base still to decode is asked for at once: it comes while the timer runs.
    if (const QString path = _images->current(); !path.isEmpty()) _base(path);
}

OverlayParams PreviewController::_preview_params(const QString& path) const {
    qsizetype index = _images->index_of(path);
    if (index < 0) index = _images->records().size();
    return photo_tokens::fill(_layers->collect(), path, static_cast<int>(index) + 1);
}

const PreviewBase* PreviewController::_base(const QString& path) {
    // One stat: an edited or replaced file is decoded afresh, and its header probed again.
    const std::optional<file_id::FileStamp> stamp = file_id::stamp(path);
    const auto hit = _cache.find(path);
    if (hit != _cache.end() && stamp && hit->second.stamp == stamp) return &hit->second;
    if (hit != _cache.end()) {
        _cache.erase(hit);
        _images->reprobe(path);
    }
    if (_base_wanted == path) return nullptr; // asked for already
    _base_wanted = path;
    _bases->request(path);
    _canvas->set_loading(true);
    return nullptr;
}

void PreviewController::_store(const QString& path, const PreviewBase& base) {
    if (!_cache.count(path) && _cache.size() > 8) {
        // The entries farthest from the selection in the list go first, so prefetched
        // neighbours and the shown image stay.
        const QList<ImageRecord>& records = _images->records();
        const QString current = _images->current();
        qsizetype at = 0;
        QHash<QString, qsizetype> index;
        for (qsizetype i = 0; i < records.size(); ++i) {
            index.insert(records[i].path, i);
            if (records[i].path == current) at = i;
        }
        while (_cache.size() > 8) {
            auto farthest = _cache.begin();
            qsizetype distance = -1;
            for (auto it = _cache.begin(); it != _cache.end(); ++it) {
                const auto i = index.constFind(it->first);
                const qsizetype d = i == index.constEnd() ? records.size() : std::abs(*i - at);
                if (d > distance) distance = d, farthest = it;
            }
            _cache.erase(farthest);
        }
    }
    _cache[path] = base;
}

void PreviewController::_on_base_loaded(const BaseLoader::Result& result) {
    const bool listed = _images->index_of(result.path) >= 0;
    const bool wanted = result.path == _base_wanted && result.path == _images->current();
    if (!result.base.picture.is_null() && listed)
        _store(result.path, {result.base.picture, result.base.full_size, result.stamp});
    // A base for an image no longer selected is kept, never shown.
    if (!wanted) return;
    _base_wanted.clear();
    // The debounce still runs: its refresh renders from the cache.
    if (_timer->isActive() && !result.base.picture.is_null()) return;
    if (result.base.picture.is_null()) {
        // Left showing the previous photo, the canvas would pass it off as this file.
        emit sig_log(
            i18n::tr("log_preview_fail", QFileInfo(result.path).fileName(), result.error));
        _last_geometry.clear();
        _canvas->show_unreadable(broken_mark::reason(result.path, result.error));
        return;
    }
    _render(result.path, _cache.at(result.path));
}

void PreviewController::refresh() {
    // Every settled change passes here: the debounced panel edits and the end of a gesture.
    _history->record_step();
    const QString path = _images->current();
    // The unit switches convert against the photo on show; its size comes with the probe.
    QSize photo;
    if (const qsizetype i = _images->index_of(path); i >= 0) {
        const ImageRecord& r = _images->records()[i];
        if (r.probed && !r.dims.isEmpty()) photo = r.dims;
    }
    _layers->set_photo_size(photo);
    if (path.isEmpty()) {
        _base_wanted.clear();
        _bases->drop_waiting();
        _last_geometry.clear();
        _canvas->clear();
        return;
    }
    if (const PreviewBase* base = _base(path)) {
        _base_wanted.clear();
        _render(path, *base);
    }
}

void PreviewController::_render(const QString& path, const PreviewBase& base) {
    try {
        GeometryMap geometry;
        const Picture result = preview_engine::render(
            base.picture, _preview_params(path), preview_control::preview_scale(base), {},
            &geometry);
        _last_geometry = geometry;
        _canvas->set_pixmap(preview_control::to_qpixmap(result), geometry);
    } catch (const std::exception& e) {
        _canvas->set_loading(false);
        emit sig_log(i18n::tr("log_preview_fail", QFileInfo(path).fileName(), e));
    }
    _prefetch_neighbours();
}

void PreviewController::_prefetch_neighbours() {
    const qsizetype at = _images->index_of(_images->current());
    if (at < 0) return;
    const QList<ImageRecord>& records = _images->records();
    QStringList wanted;
    for (const qsizetype i : {at + 1, at - 1}) {
        if (i < 0 || i >= records.size()) continue;
        const auto hit = _cache.find(records[i].path);
        if (hit == _cache.end() || hit->second.stamp != file_id::stamp(records[i].path))
            wanted << records[i].path;
    }
    _bases->prefetch(wanted);
}

void PreviewController::forget(const QStringList& paths) {
    for (const QString& path : paths)
        _cache.erase(path);
}

void PreviewController::clear() {
    _cache.clear();
    _bases->drop_waiting();
    _base_wanted.clear();
    _canvas->clear();
}

void PreviewController::on_drag_begin(const QString& kind_id) {
    const std::optional<OverlayKind> kind = kind_from_id(kind_id);
    if (!kind) return;
    BasePanel* panel = _layers->panel(*kind);
    if (is_text_kind(*kind)) {
        auto* text = static_cast<TextPanel*>(panel);
        _resize_snapshot =
            text->sizes_in_percent() ? text->spin_size_percent->value() : text->spin_size->value();
        _canvas->set_text_content(kind_id, text->edt_content->toPlainText());
    } else {
        _resize_snapshot = static_cast<ImageFilePanel*>(panel)->slider_scale->value();
    }
    const QString path = _images->current();
    if (path.isEmpty() || _canvas->is_editing(kind_id)) return; // the pieces are still good
    const auto cached = _cache.find(path);
    if (cached == _cache.end()) return; // the canvas takes no gesture without its base
    try {
        const Picture& base = cached->second.picture;
        const double scale = preview_control::preview_scale(cached->second);
        const OverlayParams params = _preview_params(path);
        const Picture without = preview_engine::render(base, params, scale, *kind);
        const auto entry = params.find(*kind);
        const std::optional<Picture> block = preview_engine::render_block(
            *kind, entry != params.end() ? entry->second : LayerParams{}, base.size(), scale);
        const auto geometry = _last_geometry.find(*kind);
        // A layer that has no block now (switched to tiles since the last render) cannot be
        // grabbed; the release still renders afresh.
        if (!block || geometry == _last_geometry.end()) return;
        _canvas->begin_edit(kind_id, preview_control::to_qpixmap(without),
                            preview_control::to_qpixmap(*block), geometry->second);
    } catch (const std::exception& e) {
        emit sig_log(i18n::tr("log_canvas_fail", e));
    }
}

void PreviewController::on_move(const QString& kind_id, double fx, double fy) {
    if (const std::optional<OverlayKind> kind = kind_from_id(kind_id))
        _layers->panel(*kind)->set_custom_pos(fx, fy);
}

void PreviewController::on_resize(const QString& kind_id, double factor) {
    const std::optional<OverlayKind> kind = kind_from_id(kind_id);
    if (!kind) return;
    BasePanel* panel = _layers->panel(*kind);
    if (is_text_kind(*kind) && panel->sizes_in_percent()) {
        // The box rounds to its two decimals and keeps its range.
        static_cast<TextPanel*>(panel)->set_font_size_percent(_resize_snapshot * factor);
        return;
    }
    const preview_control::SizeLimits limits = preview_control::SIZE_LIMITS.at(*kind);
    // Always from the snapshot, so a stream of live factors does not pile up rounding.
    const int v = std::clamp(preview_control::round_half_even(_resize_snapshot * factor),
                             limits.lowest, limits.highest);
    if (is_text_kind(*kind))
        static_cast<TextPanel*>(panel)->set_font_size(v);
    else
        static_cast<ImageFilePanel*>(panel)->set_scale(v);
}

void PreviewController::on_rotate(const QString& kind_id, double angle) {
    if (const std::optional<OverlayKind> kind = kind_from_id(kind_id))
        _layers->panel(*kind)->set_rotation(preview_control::round_half_even(angle));
}

void PreviewController::on_text_edit(const QString& kind_id, const QString& text) {
    const std::optional<OverlayKind> kind = kind_from_id(kind_id);
    if (!kind || !is_text_kind(*kind)) return;
    static_cast<TextPanel*>(_layers->panel(*kind))->set_content(text);
    _canvas->set_text_content(kind_id, text);
    refresh();
}

void PreviewController::on_nudge(const QString& kind_id, int dx, int dy) {
    const QString path = _images->current();
    const std::optional<OverlayKind> kind = kind_from_id(kind_id);
    const auto placed = kind ? _last_geometry.find(*kind) : _last_geometry.end();
    if (path.isEmpty() || placed == _last_geometry.end()) return;
    const auto cached = _cache.find(path);
    if (cached == _cache.end()) return;
    const Picture& base = cached->second.picture;
    const double scale = preview_control::preview_scale(cached->second);
    // One step is one pixel of the photo, the preview being a reduced copy of it.
    const double photo_w = base.width() / scale;
    const double photo_h = base.height() / scale;
    BasePanel* panel = _layers->panel(*kind);
    // From the panel's own fractions once the layer sits freely, so that steps add up exactly.
    auto [fx, fy] =
        panel->pos_mode() == QLatin1String("custom")
            ? panel->custom_pos()
            : std::pair(placed->second.cx / base.width(), placed->second.cy / base.height());
    on_move(kind_id, fx + dx / photo_w, fy + dy / photo_h);
    _history->record_step(QStringLiteral("nudge:"));
    refresh();
}

void PreviewController::on_switch_off(const QString& kind_id) {
    const std::optional<OverlayKind> kind = kind_from_id(kind_id);
    if (!kind) return;
    _history->record_step(); // a change still waiting is a step of its own
    _layers->panel(*kind)->chk_enable->setChecked(false);
    _timer->stop();
    refresh();
}
