// SPDX-License-Identifier: MIT
// The feature menu and the four parameter panels: reading the layers from the panels and
// setting the panels from layers (presets, undo, the session), and the menu's enabled marks.
#pragma once

#include "app/fonts.h"
#include "model/overlay_params.h"

#include <QList>
#include <QSize>
#include <QWidget>
#include <array>
#include <map>

class BasePanel;
class FreeTextPanel;
class ImageWatermarkPanel;
class QButtonGroup;
class QPushButton;
class QStackedWidget;
class StickerPanel;
class TextWatermarkPanel;

namespace layers {

struct MenuItem {
    const char* label_key;
    OverlayKind kind; // the layer whose panel sits on this page
};
// Feature menu rows; the index is the button id and the panel stack page.
inline constexpr std::array<MenuItem, 4> MENU_ITEMS = {{
    {"menu_text", OverlayKind::TextWatermark},
    {"menu_image", OverlayKind::ImageWatermark},
    {"menu_sticker", OverlayKind::Sticker},
    {"menu_free", OverlayKind::FreeText},
}};

} // namespace layers

class LayerEditor : public QWidget {
    Q_OBJECT
public:
    // Both text panels get the same font list.
    explicit LayerEditor(const fonts::FontList& fonts, QWidget* parent = nullptr);

    // The panel of a layer kind: the page of its MENU_ITEMS row.
    BasePanel* panel(OverlayKind kind) const;
    // Every panel's record, new on every call.
    OverlayParams collect() const;
    // Sets every panel from `layers`, silently; a kind or field the record leaves out takes
    // the panel's value as built. With `report`, fonts not in the list and overlay files not
    // there are logged (a preset being loaded).
    void apply(const OverlayParams& layers, bool report = true);
    // The panels' records as built.
    const OverlayParams& defaults() const { return _defaults; }
    // The feature buttons' texts with the enabled marks.
    void refresh_marks();
    void show_page(int index);
    // The selected photo's size, for the panels' unit switches; empty for none.
    void set_photo_size(QSize size);
    // True while a slider of a panel is held: its drag is not finished.
    bool slider_held() const;

    QList<QPushButton*> menu_buttons; // in MENU_ITEMS order
    QButtonGroup* menu_group = nullptr;
    TextWatermarkPanel* panel_text = nullptr;
    ImageWatermarkPanel* panel_image = nullptr;
    StickerPanel* panel_sticker = nullptr;
    FreeTextPanel* panel_free = nullptr;
    QStackedWidget* stack = nullptr;

signals:
    // Any control of any panel changed.
    void changed();
    void sig_log(const QString& line);

private:
    std::map<OverlayKind, BasePanel*> _panels;
    OverlayParams _defaults;
};
