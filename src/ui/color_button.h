// SPDX-License-Identifier: MIT
// A button that shows a colour as its hexadecimal text and picks a new one.
#pragma once

#include "model/overlay_params.h"

#include <QPushButton>

class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(const Rgb& rgb = {255, 255, 255}, QWidget* parent = nullptr);

    Rgb value() const { return _rgb; }
    // Emits nothing.
    void set_value(const Rgb& rgb);

    // "#RRGGBB" in upper case.
    static QString hex_text(const Rgb& rgb);
    // Black text on light colours (luminance above 140), white otherwise.
    static QString text_color(const Rgb& rgb);

signals:
    // After every confirmed pick, also of the same colour.
    void changed(const Rgb& rgb);

private:
    void _refresh();
    void _pick();

    Rgb _rgb;
};
