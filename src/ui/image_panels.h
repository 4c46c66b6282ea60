// SPDX-License-Identifier: MIT
// The two picture layers' panels: the image watermark and the sticker.
#pragma once

#include "ui/base_panel.h"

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

    QLineEdit* edt_path = nullptr;
    QPushButton* btn_pick = nullptr;
    QPushButton* btn_clear = nullptr;
    QSlider* slider_scale = nullptr;
    QLabel* lbl_scale = nullptr; // the scale slider's value label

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

    // "enabled", "path" and "scale_percent" of the record.
    void _file_params(LayerParams& p) const;

private:
    void _browse();
    void _clear();

    QString _dialog_title_key;
    QString _filter_key;
};

class ImageWatermarkPanel : public ImageFilePanel {
    Q_OBJECT
public:
    explicit ImageWatermarkPanel(QWidget* parent = nullptr);
    LayerParams collect() const override;

    QSlider* slider_opacity = nullptr;
    QSpinBox* spin_margin = nullptr;
};

class StickerPanel : public ImageFilePanel {
    Q_OBJECT
public:
    explicit StickerPanel(QWidget* parent = nullptr);
    LayerParams collect() const override;
};
