// SPDX-License-Identifier: MIT
// Live preview: the debounced refresh, the preview base and its cache, the render handed to the
// canvas, and the canvas gestures written back into the panels.
#include "ui/main_window.h"

#include "app/i18n.h"
#include "preview/photo_tokens.h"
#include "ui/base_panel.h"
#include "ui/broken_mark.h"
#include "ui/image_panels.h"
#include "ui/preview_widget.h"
#include "ui/text_panels.h"
#include "ui/thumb_strip.h"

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

using preview_engine::Picture;

namespace main_window {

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

} // namespace main_window

namespace {

bool is_text_kind(OverlayKind kind) {
    return kind == OverlayKind::TextWatermark || kind == OverlayKind::FreeText;
}

} // namespace

void MainWindow::schedule_preview() {
    _refresh_menu_marks();
    _preview_timer->start();
    // A base still to decode is asked for at once: it comes while the timer runs.
    if (const QString path = _current_path(); !path.isEmpty()) _preview_base(path);
}

OverlayParams MainWindow::collect_params() const {
    OverlayParams params;
    for (const main_window::MenuItem& item : main_window::MENU_ITEMS)
        params[item.kind] = _panel_of(item.kind)->collect();
    return params;
}

OverlayParams MainWindow::_preview_params(const QString& path) const {
    qsizetype index = 0;
    while (index < _records.size() && _records[index].path != path)
        ++index;
    return photo_tokens::fill(collect_params(), path, static_cast<int>(index) + 1);
}

QString MainWindow::_current_path() const {
    return strip->selected_path();
}

const main_window::PreviewBase* MainWindow::_preview_base(const QString& path) {
    // One stat: an edited or replaced file is decoded afresh, and its header probed again.
    const std::optional<file_id::FileStamp> stamp = file_id::stamp(path);
    const auto hit = _preview_cache.find(path);
    if (hit != _preview_cache.end() && stamp && hit->second.stamp == stamp) return &hit->second;
    if (hit != _preview_cache.end()) {
        _preview_cache.erase(hit);
        _prober->probe({path});
    }
    if (_base_wanted == path) return nullptr; // asked for already
    _base_wanted = path;
    _bases->request(path);
    preview->set_loading(true);
    return nullptr;
}

double MainWindow::_preview_scale(const main_window::PreviewBase& base) {
    const int source_width = base.full_size.width();
    const int width = base.picture.width();
    return static_cast<double>(width) / (source_width > 0 ? source_width : width);
}

void MainWindow::_store_base(const QString& path, const main_window::PreviewBase& base) {
    if (!_preview_cache.count(path) && _preview_cache.size() > 8) {
        // The entries farthest from the selection in the list go first, so prefetched
        // neighbours and the shown image stay.
        qsizetype at = 0;
        QHash<QString, qsizetype> index;
        for (qsizetype i = 0; i < _records.size(); ++i) {
            index.insert(_records[i].path, i);
            if (_records[i].path == _current_path()) at = i;
        }
        while (_preview_cache.size() > 8) {
            auto farthest = _preview_cache.begin();
            qsizetype distance = -1;
            for (auto it = _preview_cache.begin(); it != _preview_cache.end(); ++it) {
                const auto i = index.constFind(it->first);
                const qsizetype d = i == index.constEnd() ? _records.size() : std::abs(*i - at);
                if (d > distance) distance = d, farthest = it;
            }
            _preview_cache.erase(farthest);
        }
    }
    _preview_cache[path] = base;
}

void MainWindow::_on_base_loaded(const BaseLoader::Result& result) {
    const bool listed = std::any_of(_records.begin(), _records.end(),
                                    [&](const ImageRecord& r) { return r.path == result.path; });
    const bool wanted = result.path == _base_wanted && result.path == _current_path();
    if (!result.base.picture.is_null() && listed)
        _store_base(result.path, {result.base.picture, result.base.full_size, result.stamp});
    // A base for an image no longer selected is kept, never shown.
    if (!wanted) return;
    _base_wanted.clear();
    // The debounce still runs: its refresh renders from the cache.
    if (_preview_timer->isActive() && !result.base.picture.is_null()) return;
    if (result.base.picture.is_null()) {
        // Left showing the previous photo, the canvas would pass it off as this file.
        log(i18n::tr("log_preview_fail", QFileInfo(result.path).fileName(), result.error));
        _last_geometry.clear();
        preview->show_unreadable(broken_mark::reason(result.path, result.error));
        return;
    }
    _render_preview(result.path, _preview_cache.at(result.path));
}

void MainWindow::refresh_preview() {
    // Every settled change passes here: the debounced panel edits and the end of a gesture.
    _record_step();
    const QString path = _current_path();
    // The unit switches convert against the photo on show; its size comes with the probe.
    QSize photo;
    for (const ImageRecord& r : _records)
        if (r.path == path && r.probed && !r.dims.isEmpty()) photo = r.dims;
    for (const main_window::MenuItem& item : main_window::MENU_ITEMS)
        _panel_of(item.kind)->set_photo_size(photo);
    if (path.isEmpty()) {
        _base_wanted.clear();
        _bases->drop_waiting();
        _last_geometry.clear();
        preview->clear();
        return;
    }
    if (const main_window::PreviewBase* base = _preview_base(path)) {
        _base_wanted.clear();
        _render_preview(path, *base);
    }
}

void MainWindow::_render_preview(const QString& path, const main_window::PreviewBase& base) {
    try {
        GeometryMap geometry;
        const Picture result = preview_engine::render(base.picture, _preview_params(path),
                                                      _preview_scale(base), {}, &geometry);
        _last_geometry = geometry;
        preview->set_pixmap(main_window::to_qpixmap(result), geometry);
    } catch (const std::exception& e) {
        preview->set_loading(false);
        log(i18n::tr("log_preview_fail", QFileInfo(path).fileName(), e));
    }
    _prefetch_neighbours();
}

void MainWindow::_prefetch_neighbours() {
    const QString path = _current_path();
    qsizetype at = -1;
    for (qsizetype i = 0; i < _records.size() && at < 0; ++i)
        if (_records[i].path == path) at = i;
    if (at < 0) return;
    QStringList wanted;
    for (const qsizetype i : {at + 1, at - 1}) {
        if (i < 0 || i >= _records.size()) continue;
        const auto hit = _preview_cache.find(_records[i].path);
        if (hit == _preview_cache.end() || hit->second.stamp != file_id::stamp(_records[i].path))
            wanted << _records[i].path;
    }
    _bases->prefetch(wanted);
}

void MainWindow::_on_canvas_drag_begin(const QString& kind_id) {
    const QString path = _current_path();
    const std::optional<OverlayKind> kind = kind_from_id(kind_id);
    if (path.isEmpty() || !kind) return;
    BasePanel* panel = _panel_of(*kind);
    if (is_text_kind(*kind)) {
        auto* text = static_cast<TextPanel*>(panel);
        _resize_snapshot =
            text->sizes_in_percent() ? text->spin_size_percent->value() : text->spin_size->value();
        preview->set_text_content(kind_id, text->edt_content->toPlainText());
    } else {
        _resize_snapshot = static_cast<ImageFilePanel*>(panel)->slider_scale->value();
    }
    if (preview->is_editing(kind_id)) return; // the pieces of this gesture are still good
    const auto cached = _preview_cache.find(path);
    if (cached == _preview_cache.end()) return; // the canvas takes no gesture without its base
    try {
        const Picture& base = cached->second.picture;
        const double scale = _preview_scale(cached->second);
        const OverlayParams params = _preview_params(path);
        const Picture without = preview_engine::render(base, params, scale, *kind);
        const auto entry = params.find(*kind);
        const std::optional<Picture> block = preview_engine::render_block(
            *kind, entry != params.end() ? entry->second : LayerParams{}, base.size(), scale);
        const auto geometry = _last_geometry.find(*kind);
        // A layer that has no block now (switched to tiles since the last render) cannot be
        // grabbed; the release still renders afresh.
        if (!block || geometry == _last_geometry.end()) return;
        preview->begin_edit(kind_id, main_window::to_qpixmap(without),
                            main_window::to_qpixmap(*block), geometry->second);
    } catch (const std::exception& e) {
        log(i18n::tr("log_canvas_fail", e));
    }
}

void MainWindow::_on_canvas_move(const QString& kind_id, double fx, double fy) {
    if (const std::optional<OverlayKind> kind = kind_from_id(kind_id))
        _panel_of(*kind)->set_custom_pos(fx, fy);
}

void MainWindow::_on_canvas_resize(const QString& kind_id, double factor) {
    const std::optional<OverlayKind> kind = kind_from_id(kind_id);
    if (!kind) return;
    if (is_text_kind(*kind) && _panel_of(*kind)->sizes_in_percent()) {
        // The box rounds to its two decimals and keeps its range.
        static_cast<TextPanel*>(_panel_of(*kind))->set_font_size_percent(_resize_snapshot * factor);
        return;
    }
    const main_window::SizeLimits limits = main_window::SIZE_LIMITS.at(*kind);
    // Always from the snapshot, so a stream of live factors does not pile up rounding.
    const int v = std::clamp(main_window::round_half_even(_resize_snapshot * factor), limits.lowest,
                             limits.highest);
    if (is_text_kind(*kind))
        static_cast<TextPanel*>(_panel_of(*kind))->set_font_size(v);
    else
        static_cast<ImageFilePanel*>(_panel_of(*kind))->set_scale(v);
}

void MainWindow::_on_canvas_rotate(const QString& kind_id, double angle) {
    if (const std::optional<OverlayKind> kind = kind_from_id(kind_id))
        _panel_of(*kind)->set_rotation(main_window::round_half_even(angle));
}

void MainWindow::_on_canvas_edit_end() {
    refresh_preview();
}

void MainWindow::_on_canvas_text_edit(const QString& kind_id, const QString& text) {
    const std::optional<OverlayKind> kind = kind_from_id(kind_id);
    if (!kind || !is_text_kind(*kind)) return;
    static_cast<TextPanel*>(_panel_of(*kind))->set_content(text);
    preview->set_text_content(kind_id, text);
    refresh_preview();
}

void MainWindow::_on_canvas_nudge(const QString& kind_id, int dx, int dy) {
    const QString path = _current_path();
    const std::optional<OverlayKind> kind = kind_from_id(kind_id);
    const auto placed = kind ? _last_geometry.find(*kind) : _last_geometry.end();
    if (path.isEmpty() || placed == _last_geometry.end()) return;
    const auto cached = _preview_cache.find(path);
    if (cached == _preview_cache.end()) return;
    const Picture& base = cached->second.picture;
    const double scale = _preview_scale(cached->second);
    // One step is one pixel of the photo, the preview being a reduced copy of it.
    const double photo_w = base.width() / scale;
    const double photo_h = base.height() / scale;
    BasePanel* panel = _panel_of(*kind);
    // From the panel's own fractions once the layer sits freely, so that steps add up exactly.
    auto [fx, fy] =
        panel->pos_mode() == QLatin1String("custom")
            ? panel->custom_pos()
            : std::pair(placed->second.cx / base.width(), placed->second.cy / base.height());
    _on_canvas_move(kind_id, fx + dx / photo_w, fy + dy / photo_h);
    _record_step(QStringLiteral("nudge:"));
    refresh_preview();
}
