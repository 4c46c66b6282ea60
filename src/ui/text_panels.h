// SPDX-License-Identifier: MIT
// The two text layers' panels: the text watermark and the free text.
#pragma once

#include "app/fonts.h"
#include "ui/base_panel.h"

class ColorButton;
class QComboBox;
class QPlainTextEdit;
class QSlider;

// The rows both text panels share: enable box, content, font, size and colour.
class TextPanel : public BasePanel {
    Q_OBJECT
public:
    // Silent setters for the canvas: no length cut, no automatic enabling, no `changed`.
    void set_content(const QString& text);
    void set_font_size(int v);
    void set_font_size_percent(double v);

    QPlainTextEdit* edt_content = nullptr;
    QComboBox* cmb_font = nullptr;
    QSpinBox* spin_size = nullptr;
    QDoubleSpinBox* spin_size_percent = nullptr; // shown instead in "% of photo"
    ColorButton* color = nullptr;

protected:
    struct Setup {
        const char* enable_key;
        bool enabled;
        const char* content_label_key;
        const char* placeholder_key;
        QString content;
        QString preferred_stem; // the font the box starts with when it is installed
        int font_size;
        Rgb color;
    };
    TextPanel(const Setup& setup, const fonts::FontList& fonts, QWidget* parent);

    // Cuts the editor's text to its first `limit` code points, with its signals blocked.
    void _limit_content(int limit);
    // "enabled", "content", "font_path", "font_size" (or "font_size_percent") and "color".
    void _text_params(LayerParams& p) const;
};

class TextWatermarkPanel : public TextPanel {
    Q_OBJECT
public:
    static constexpr int MAX_CHARS = 50;

    explicit TextWatermarkPanel(const fonts::FontList& fonts, QWidget* parent = nullptr);
    LayerParams collect() const override;

    QSlider* slider_opacity = nullptr;
    QCheckBox* chk_tile = nullptr;
    QSpinBox* spin_spacing = nullptr;
    QDoubleSpinBox* spin_spacing_percent = nullptr;
    QSpinBox* spin_margin = nullptr;
    QDoubleSpinBox* spin_margin_percent = nullptr;

private:
    void _on_content_changed();
};

class FreeTextPanel : public TextPanel {
    Q_OBJECT
public:
    static constexpr int MAX_CHARS = 100;

    explicit FreeTextPanel(const fonts::FontList& fonts, QWidget* parent = nullptr);
    LayerParams collect() const override;

    QCheckBox* chk_bold = nullptr;
    QCheckBox* chk_italic = nullptr;

private:
    void _on_content_changed();
};
