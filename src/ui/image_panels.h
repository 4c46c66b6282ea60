// SPDX-License-Identifier: MIT
// The two picture layers' panels: the image watermark and the sticker.
#pragma once

#include "ui/base_panel.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

// The rows both picture panels share: enable box, file row and scale slider. Picking a file
// enables the layer, clearing it disables the layer.
class ImageFilePanel : public BasePanel {
    Q_OBJECT
public:
    // Silent setter for the canvas: moves the slider and writes its label, emits nothing.
    void set_scale(int v);
    // Shows "width" or "shorter_side" without converting the scale. Emits nothing.
    void set_scale_basis(const QString& basis);

    QLineEdit* edt_path = nullptr;
    QPushButton* btn_pick = nullptr;
    QPushButton* btn_clear = nullptr;
    QSlider* slider_scale = nullptr;
    QLabel* lbl_scale = nullptr; // the scale slider's value label
    // What the scale is a share of: the photo's width or its shorter side.
    QComboBox* cmb_basis = nullptr;

protected:
    struct Setup {
        const char* enable_key;
        const char* source_label_key;
        const char* placeholder_key;
        const char* dialog_title_key;
        const char* filter_key;
        int scale_max;
        int scale;
    };
    ImageFilePanel(const Setup& setup, QWidget* parent);

    // "enabled", "path", "scale_percent" and, when not the width, "scale_basis" of the record.
    void _file_params(LayerParams& p) const;
    // Their twin; also the enable box, rotation and placement.
    void _apply_file(const LayerParams& p);

private:
    void _browse();
    void _clear();
    void _on_basis_changed();

    int _basis_index = 0;

    QString _dialog_title_key;
    QString _filter_key;
};

class ImageWatermarkPanel : public ImageFilePanel {
    Q_OBJECT
public:
    explicit ImageWatermarkPanel(QWidget* parent = nullptr);
    LayerParams collect() const override;
    void apply(const LayerParams& p) override;

    QSlider* slider_opacity = nullptr;
    QSpinBox* spin_margin = nullptr;
    QDoubleSpinBox* spin_margin_percent = nullptr;
};

class StickerPanel : public ImageFilePanel {
    Q_OBJECT
public:
    explicit StickerPanel(QWidget* parent = nullptr);
    LayerParams collect() const override;
    void apply(const LayerParams& p) override;
};
