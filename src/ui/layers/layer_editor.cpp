// SPDX-License-Identifier: MIT
#include "ui/layers/layer_editor.h"

#include "app/i18n.h"
#include "app/run_settings.h"
#include "ui/color_button.h"
#include "ui/image_panels.h"
#include "ui/position_grid.h"
#include "ui/text_panels.h"
#include "ui/wheel_guard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

QLabel* section_title(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName("PanelTitle");
    return l;
}

// `over`'s fields where it has them, `base`'s elsewhere.
LayerParams merged(LayerParams base, const LayerParams& over) {
    const auto take = [&](auto member) {
        if (over.*member) base.*member = over.*member;
    };
    take(&LayerParams::enabled);
    take(&LayerParams::content);
    take(&LayerParams::font_path);
    take(&LayerParams::font_size);
    take(&LayerParams::font_size_percent);
    take(&LayerParams::color);
    take(&LayerParams::opacity);
    take(&LayerParams::rotation);
    take(&LayerParams::tile);
    take(&LayerParams::tile_spacing);
    take(&LayerParams::tile_spacing_percent);
    take(&LayerParams::bold);
    take(&LayerParams::italic);
    take(&LayerParams::shadow);
    take(&LayerParams::path);
    take(&LayerParams::scale_percent);
    take(&LayerParams::scale_basis);
    take(&LayerParams::position);
    take(&LayerParams::margin);
    take(&LayerParams::margin_percent);
    take(&LayerParams::pos_mode);
    take(&LayerParams::custom_pos);
    return base;
}

// The rows every panel has. `p` holds every key of the panel's record.
void apply_base(BasePanel* panel, const LayerParams& p) {
    panel->chk_enable->setChecked(p.enabled.value());
    panel->spin_rotation->setValue(int(std::lround(p.rotation.value())));
    panel->position->set_value(p.position.value());
    panel->set_placement(p.pos_mode.value(), p.custom_pos->first, p.custom_pos->second);
}

// Returns false when the record's font is not in the list; the default font is then kept.
bool apply_text(TextPanel* panel, const LayerParams& p, const LayerParams& defaults) {
    apply_base(panel, p);
    panel->set_content(p.content.value());
    bool found = true;
    if (p.font_path) {
        int index = panel->cmb_font->findData(*p.font_path);
        if (index < 0) {
            found = false;
            index = defaults.font_path ? panel->cmb_font->findData(*defaults.font_path) : -1;
        }
        panel->cmb_font->setCurrentIndex(index);
    }
    panel->spin_size->setValue(p.font_size.value());
    if (p.font_size_percent) panel->spin_size_percent->setValue(*p.font_size_percent);
    panel->color->set_value(p.color.value());
    panel->chk_shadow->setChecked(p.shadow.value());
    return found;
}

void apply_file(ImageFilePanel* panel, const LayerParams& p) {
    apply_base(panel, p);
    panel->edt_path->setText(p.path.value());
    panel->slider_scale->setValue(p.scale_percent.value());
    panel->set_scale_basis(p.scale_basis.value_or(relative_size::BASIS_WIDTH));
}

// A record with any percentage key shows "% of photo"; the sizes it gives in pixels only keep
// their pixel values in the hidden boxes.
bool in_percent(const LayerParams& p) {
    return p.font_size_percent || p.margin_percent || p.tile_spacing_percent;
}

} // namespace

LayerEditor::LayerEditor(const fonts::FontList& fonts, QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(section_title(i18n::tr("grp_features"), this));
    menu_group = new QButtonGroup(this);
    menu_group->setExclusive(true);
    for (int i = 0; i < int(layers::MENU_ITEMS.size()); ++i) {
        auto* b = new QPushButton(i18n::tr(layers::MENU_ITEMS[i].label_key), this);
        b->setProperty("cssClass", "menu");
        b->setCheckable(true);
        menu_group->addButton(b, i);
        connect(b, &QPushButton::clicked, this, [this, i] { show_page(i); });
        menu_buttons.append(b);
        v->addWidget(b);
    }
    menu_buttons.first()->setChecked(true);

    v->addWidget(section_title(i18n::tr("grp_params"), this));
    stack = new QStackedWidget(this);
    for (const layers::MenuItem& item : layers::MENU_ITEMS) {
        BasePanel* panel = nullptr;
        switch (item.kind) {
        case OverlayKind::TextWatermark:
            panel = panel_text = new TextWatermarkPanel(fonts);
            break;
        case OverlayKind::ImageWatermark:
            panel = panel_image = new ImageWatermarkPanel;
            break;
        case OverlayKind::Sticker:
            panel = panel_sticker = new StickerPanel;
            break;
        case OverlayKind::FreeText:
            panel = panel_free = new FreeTextPanel(fonts);
            break;
        }
        _panels[item.kind] = panel;
        connect(panel, &BasePanel::changed, this, &LayerEditor::changed);
        // No scroll area of its own: the window's left column is the one that scrolls.
        wheel_guard::install(panel);
        panel->setAutoFillBackground(false); // let the themed column show through
        stack->addWidget(panel);
    }
    show_page(0);
    v->addWidget(stack, 1);
    for (const layers::MenuItem& item : layers::MENU_ITEMS)
        _defaults[item.kind] = _panels.at(item.kind)->collect();
}

BasePanel* LayerEditor::panel(OverlayKind kind) const {
    return _panels.at(kind);
}

OverlayParams LayerEditor::collect() const {
    OverlayParams params;
    for (const layers::MenuItem& item : layers::MENU_ITEMS)
        params[item.kind] = _panels.at(item.kind)->collect();
    return params;
}

void LayerEditor::show_page(int index) {
    // The stack takes the height of the page shown, not of the tallest page, so a short panel
    // leaves no blank stretch to scroll through.
    for (int i = 0; i < stack->count(); ++i)
        stack->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == index
                                                                    ? QSizePolicy::Preferred
                                                                    : QSizePolicy::Ignored);
    stack->setCurrentIndex(index);
    stack->updateGeometry();
}

void LayerEditor::set_photo_size(QSize size) {
    for (const auto& [kind, panel] : _panels)
        panel->set_photo_size(size);
}

bool LayerEditor::slider_held() const {
    for (const QSlider* slider : stack->findChildren<QSlider*>())
        if (slider->isSliderDown()) return true;
    return false;
}

void LayerEditor::refresh_marks() {
    for (int i = 0; i < int(layers::MENU_ITEMS.size()); ++i) {
        const layers::MenuItem& item = layers::MENU_ITEMS[i];
        QString text = i18n::tr(item.label_key);
        if (_panels.at(item.kind)->is_enabled()) text += QStringLiteral("  \u25CF");
        menu_buttons[i]->setText(text);
    }
}

void LayerEditor::apply(const OverlayParams& layers, bool report) {
    const auto record = [&](OverlayKind kind) {
        const auto it = layers.find(kind);
        return it == layers.end() ? _defaults.at(kind) : merged(_defaults.at(kind), it->second);
    };
    const auto font_check = [&](TextPanel* panel, OverlayKind kind) {
        const LayerParams p = record(kind);
        if (!apply_text(panel, p, _defaults.at(kind)) && report)
            emit sig_log(i18n::tr("log_preset_font", *p.font_path, panel->cmb_font->currentText()));
    };
    const auto file_check = [&](ImageFilePanel* panel, OverlayKind kind) {
        const LayerParams p = record(kind);
        apply_file(panel, p);
        // Kept as the panels keep a file deleted after it was chosen: the layer is skipped.
        if (report && !p.path->isEmpty() && !QFileInfo::exists(*p.path))
            emit sig_log(i18n::tr("log_preset_missing", *p.path));
    };
    const QSignalBlocker b1(panel_text), b2(panel_image), b3(panel_sticker), b4(panel_free);

    font_check(panel_text, OverlayKind::TextWatermark);
    const LayerParams text = record(OverlayKind::TextWatermark);
    panel_text->slider_opacity->setValue(text.opacity.value());
    panel_text->chk_tile->setChecked(text.tile.value());
    panel_text->spin_spacing->setValue(text.tile_spacing.value());
    panel_text->spin_margin->setValue(text.margin.value());
    if (text.tile_spacing_percent)
        panel_text->spin_spacing_percent->setValue(*text.tile_spacing_percent);
    if (text.margin_percent) panel_text->spin_margin_percent->setValue(*text.margin_percent);
    panel_text->set_sizes_in_percent(in_percent(text));

    file_check(panel_image, OverlayKind::ImageWatermark);
    const LayerParams image = record(OverlayKind::ImageWatermark);
    panel_image->slider_opacity->setValue(image.opacity.value());
    panel_image->spin_margin->setValue(image.margin.value());
    if (image.margin_percent) panel_image->spin_margin_percent->setValue(*image.margin_percent);
    panel_image->set_sizes_in_percent(in_percent(image));

    file_check(panel_sticker, OverlayKind::Sticker);

    font_check(panel_free, OverlayKind::FreeText);
    const LayerParams free = record(OverlayKind::FreeText);
    panel_free->chk_bold->setChecked(free.bold.value());
    panel_free->chk_italic->setChecked(free.italic.value());
    panel_free->spin_margin->setValue(free.margin.value());
    if (free.margin_percent) panel_free->spin_margin_percent->setValue(*free.margin_percent);
    panel_free->set_sizes_in_percent(in_percent(free));
}
