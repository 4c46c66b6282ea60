// SPDX-License-Identifier: MIT
#include "ui/layers/layer_editor.h"

#include "app/i18n.h"
#include "app/run_settings.h"
#include "ui/image_panels.h"
#include "ui/text_panels.h"
#include "ui/wheel_guard.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The object name lets a style sheet single out these heading labels.
QLabel* section_title(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName("PanelTitle");
    return l;
}

// `over`'s fields where it has them, `base`'s elsewhere.
LayerParams merged(LayerParams base, const LayerParams& over) {
    // Each field of `over` that tests true, meaning it is set, replaces the default. A preset
    // holding only an opacity thus keeps every other field at the default.
    for_each_field([&](auto member) {
        if (over.*member) base.*member = over.*member;
    });
    return base;
}

} // namespace

LayerEditor::LayerEditor(const fonts::FontList& fonts, QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(section_title(i18n::tr("grp_features"), this));
    menu_group = new QButtonGroup(this);
    menu_group->setExclusive(true);
    // Button ids are menu indices, and the stack below is filled in the same MENU_ITEMS order, so
    // index i names both the button and the page.
    for (int i = 0; i < int(layers::MENU_ITEMS.size()); ++i) {
        auto* b = new QPushButton(i18n::tr(layers::MENU_ITEMS[i].label_key), this);
        b->setProperty("cssClass", "menu");
        b->setCheckable(true);
        menu_group->addButton(b, i);
        connect(b, &QPushButton::clicked, this, [this, i] { show_page(i); });
        menu_buttons.append(b);
        v->addWidget(b);
    }
    // Checked to agree with show_page(0) below, which the click handlers would otherwise be the
    // only ones to keep in step.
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
        // The panels are created without a parent; the stack takes ownership when each is added.
        stack->addWidget(panel);
    }
    show_page(0);
    v->addWidget(stack, 1);
    // Defaults are read from the freshly built panels after all of them exist. apply merges
    // presets over these, so a layer or field a preset lacks goes back to its starting value
    // rather than keeping the current one.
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
    // Makes the layout ask for the new size hint now that a different page sets the height.
    stack->updateGeometry();
}

void LayerEditor::set_photo_size(QSize size) {
    for (const auto& [kind, panel] : _panels)
        panel->set_photo_size(size);
}

bool LayerEditor::slider_held() const {
    // Searches the sliders of every page, not only the shown one.
    for (const QSlider* slider : stack->findChildren<QSlider*>())
        if (slider->isSliderDown()) return true;
    return false;
}

void LayerEditor::refresh_marks() {
    for (int i = 0; i < int(layers::MENU_ITEMS.size()); ++i) {
        const layers::MenuItem& item = layers::MENU_ITEMS[i];
        // The text is rebuilt from the key each time, so the enabled mark is never appended twice.
        QString text = i18n::tr_shown(item.label_key);
        if (_panels.at(item.kind)->is_enabled()) text += QStringLiteral("  \u25CF");
        menu_buttons[i]->setText(text);
    }
}

void LayerEditor::apply(const OverlayParams& layers, bool report) {
    for (const layers::MenuItem& item : layers::MENU_ITEMS) {
        const auto it = layers.find(item.kind);
        // A layer missing from the preset takes the defaults in full.
        const LayerParams p = it == layers.end() ? _defaults.at(item.kind)
                                                 : merged(_defaults.at(item.kind), it->second);
        BasePanel* panel = _panels.at(item.kind);
        panel->apply(p);
        // Without report the preset is applied quietly, with no font or file warnings.
        if (!report) continue;
        // Only text panels are checked for the font; the log names the missing font and the one
        // the combo now shows.
        if (auto* text = qobject_cast<TextPanel*>(panel); text && p.font_path &&
                                                           !text->has_font(*p.font_path))
            emit sig_log(i18n::tr("log_preset_font", *p.font_path, text->cmb_font->currentText()));
        // Kept as the panels keep a file deleted after it was chosen: the layer is skipped.
        if (p.path && !p.path->isEmpty() && !QFileInfo::exists(*p.path))
            emit sig_log(i18n::tr("log_preset_missing", *p.path));
    }
}
