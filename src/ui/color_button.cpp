// SPDX-License-Identifier: MIT
#include "ui/color_button.h"

#include "app/i18n.h"
#include "ui/dialogs.h"

ColorButton::ColorButton(const Rgb& rgb, QWidget* parent) : QPushButton(parent), _rgb(rgb) {
    setFixedSize(52, 26);
    connect(this, &QPushButton::clicked, this, &ColorButton::_pick);
    _refresh();
}

void ColorButton::set_value(const Rgb& rgb) {
    _rgb = rgb;
    _refresh();
}

QString ColorButton::hex_text(const Rgb& rgb) {
    return QStringLiteral("#%1%2%3")
        .arg(rgb[0], 2, 16, QLatin1Char('0'))
        .arg(rgb[1], 2, 16, QLatin1Char('0'))
        .arg(rgb[2], 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString ColorButton::text_color(const Rgb& rgb) {
    const double luminance = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
    return luminance > 140 ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
}

void ColorButton::_refresh() {
    const QString hex = hex_text(_rgb);
    setText(hex);
    // No padding and a smaller type: the theme's padding and wide sans-serif faces would clip
    // the text in the fixed 52 x 26 button. Scoped to this class: the colour dialog is the
    // button's child and would take the swatch's colours too.
    setStyleSheet(QStringLiteral("ColorButton { background-color:%1; color:%2; "
                                 "border:1px solid #888; padding:0px; font-size:11px; }")
                      .arg(hex, text_color(_rgb)));
}

void ColorButton::_pick() {
    const QColor chosen = dialogs::seam().color(this, QColor(_rgb[0], _rgb[1], _rgb[2]),
                                                i18n::tr(QStringLiteral("dlg_color")));
    if (!chosen.isValid()) return;
    _rgb = {chosen.red(), chosen.green(), chosen.blue()};
    _refresh();
    emit changed(_rgb);
}
