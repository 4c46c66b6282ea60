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

#include <QFileInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cmath>

using preview_engine::Picture;

namespace main_window {

QPixmap _pil_to_qpixmap(const Picture& image) {
    const QImage view(image.rgba_bytes(), image.width(), image.height(), image.width() * 4,
                      QImage::Format_RGBA8888);
    // The copy owns its pixels, so the pixmap outlives the engine's buffer.
    return QPixmap::fromImage(view.copy());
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

Picture MainWindow::_load_preview_base(const QString& path) {
    if (const auto hit = _preview_cache.find(path); hit != _preview_cache.end()) return hit->second;
    Picture base = preview_engine::load_base(path, main_window::PREVIEW_MAX_SIDE);
    if (_preview_cache.size() > 8) _preview_cache.clear();
    _preview_cache[path] = base;
    return base;
}

double MainWindow::_preview_scale(const QString& path, const Picture& base) {
    // Probed anew each time: the header is cheap and the file may have changed.
    const int source_width = _read_dims(path).width();
    return static_cast<double>(base.width()) / (source_width > 0 ? source_width : base.width());
}

void MainWindow::refresh_preview() {
    // Every settled change passes here: the debounced panel edits and the end of a gesture.
    _record_step();
    const QString path = _current_path();
    if (path.isEmpty()) {
        _last_geometry.clear();
        preview->clear();
        return;
    }
    Picture base;
    try {
        base = _load_preview_base(path);
    } catch (const std::exception& e) {
        // Left showing the previous photo, the canvas would pass it off as this file.
        log(i18n::tr("log_preview_fail", QFileInfo(path).fileName(), e));
        _last_geometry.clear();
        preview->show_unreadable(broken_mark::reason(path, QString::fromUtf8(e.what())));
        return;
    }
    try {
        GeometryMap geometry;
        const Picture result = preview_engine::render(base, _preview_params(path),
                                                      _preview_scale(path, base), {}, &geometry);
        _last_geometry = geometry;
        preview->set_pixmap(main_window::_pil_to_qpixmap(result), geometry);
    } catch (const std::exception& e) {
        log(i18n::tr("log_preview_fail", QFileInfo(path).fileName(), e));
    }
}

void MainWindow::_on_canvas_drag_begin(const QString& kind_id) {
    const QString path = _current_path();
    const std::optional<OverlayKind> kind = kind_from_id(kind_id);
    if (path.isEmpty() || !kind) return;
    BasePanel* panel = _panel_of(*kind);
    if (is_text_kind(*kind)) {
        auto* text = static_cast<TextPanel*>(panel);
        _resize_snapshot = text->spin_size->value();
        preview->set_text_content(kind_id, text->edt_content->toPlainText());
    } else {
        _resize_snapshot = static_cast<ImageFilePanel*>(panel)->slider_scale->value();
    }
    if (preview->is_editing(kind_id)) return; // the pieces of this gesture are still good
    try {
        const Picture base = _load_preview_base(path);
        const double scale = _preview_scale(path, base);
        const OverlayParams params = _preview_params(path);
        const Picture without = preview_engine::render(base, params, scale, *kind);
        const auto entry = params.find(*kind);
        const std::optional<Picture> block = preview_engine::render_block(
            *kind, entry != params.end() ? entry->second : LayerParams{}, base.size(), scale);
        const auto geometry = _last_geometry.find(*kind);
        // A layer that has no block now (switched to tiles since the last render) cannot be
        // grabbed; the release still renders afresh.
        if (!block || geometry == _last_geometry.end()) return;
        preview->begin_edit(kind_id, main_window::_pil_to_qpixmap(without),
                            main_window::_pil_to_qpixmap(*block), geometry->second);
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
    const main_window::SizeLimits limits = main_window::_SIZE_LIMITS.at(*kind);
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
    const Picture base = _preview_cache.count(path) ? _preview_cache.at(path) : Picture();
    if (base.is_null()) return;
    const double scale = _preview_scale(path, base);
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
