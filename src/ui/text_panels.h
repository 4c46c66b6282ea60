// SPDX-License-Identifier: MIT
// The two text layers' panels: the text watermark and the free text.
#pragma once

#include "app/fonts.h"
#include "ui/base_panel.h"
#include "ui/font_box.h"

class ColorButton;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSlider;
class QToolButton;

// The rows both text panels share: enable box, content with its token menu and length counter,
// font with its missing-glyph warning, size, colour and shadow.
class TextPanel : public BasePanel {
    Q_OBJECT
public:
    // Silent setters for the canvas: no length cut, no automatic enabling, no `changed`.
    void set_content(const QString& text);
    void set_font_size(int v);
    void set_font_size_percent(double v);
    // Whether the font box lists `path`; apply() keeps the starting font for one it does not.
    bool has_font(const QString& path) const;

    QPlainTextEdit* edt_content = nullptr;
    QToolButton* btn_token = nullptr;
    QLabel* lbl_count = nullptr; // "48 / 50", shown from COUNT_FROM characters before the limit
    FontBox* cmb_font = nullptr;
    QLabel* lbl_glyphs = nullptr; // the characters the font lacks; hidden when none
    QSpinBox* spin_size = nullptr;
    QDoubleSpinBox* spin_size_percent = nullptr; // shown instead in "% of photo"
    ColorButton* color = nullptr;
    QCheckBox* chk_shadow = nullptr;

    static constexpr int COUNT_FROM = 10;

protected:
    struct Setup {
        const char* enable_key;
        bool enabled;
        const char* content_label_key;
        const char* placeholder_key;
        QString content;
        int max_chars;
        QString preferred_stem; // the font the box starts with when it is installed
        int font_size;
        Rgb color;
    };
    TextPanel(const Setup& setup, const fonts::FontList& fonts, QWidget* parent);

    // Cuts the editor's text to its first `limit` code points, with its signals blocked.
    void _limit_content(int limit);
    // "enabled", "content", "font_path", "font_size" (or "font_size_percent"), "color" and
    // "shadow" of the record.
    void _text_params(LayerParams& p) const;
    // Their twin; also the enable box, rotation and placement.
    void _apply_text(const LayerParams& p);

private:
    QWidget* _content_field();
    void _fill_fonts(const fonts::FontList& fonts, const QString& preferred_stem);
    // The counter and the glyph warning, after any change of the text or the font.
    void _update_notes();

    int _max_chars;
    int _start_font = -1; // the font box's index as built
};

class TextWatermarkPanel : public TextPanel {
    Q_OBJECT
public:
    static constexpr int MAX_CHARS = 50;

    explicit TextWatermarkPanel(const fonts::FontList& fonts, QWidget* parent = nullptr);
    LayerParams collect() const override;
    void apply(const LayerParams& p) override;

    QSlider* slider_opacity = nullptr;
    QCheckBox* chk_tile = nullptr;
    QSpinBox* spin_spacing = nullptr;
    QDoubleSpinBox* spin_spacing_percent = nullptr;
    QSpinBox* spin_margin = nullptr;
    QDoubleSpinBox* spin_margin_percent = nullptr;

private:
    void _on_content_changed();
    void _show_tile_mode();
};

class FreeTextPanel : public TextPanel {
    Q_OBJECT
public:
    static constexpr int MAX_CHARS = 100;

    explicit FreeTextPanel(const fonts::FontList& fonts, QWidget* parent = nullptr);
    LayerParams collect() const override;
    void apply(const LayerParams& p) override;

    QCheckBox* chk_bold = nullptr;
    QCheckBox* chk_italic = nullptr;
    QSpinBox* spin_margin = nullptr;
    QDoubleSpinBox* spin_margin_percent = nullptr;

private:
    void _on_content_changed();
};
