// SPDX-License-Identifier: MIT
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPair>

using namespace Qt::Literals::StringLiterals;

namespace theme {

namespace {

// The rules in a fixed order, by area. "@NAME@" stands for a palette constant,
// "@CHECK@" for the check mark's path. Rules for a state or a cssClass come after the plain
// rule of the same widget, so that they win when their specificity is equal.
// Arrows are triangles made of borders: a zero-sized box with one coloured side and two
// invisible neighbours. Qt cuts a side into a trapezoid only when its neighbours are not the
// colour Qt::transparent (rgba(0, 0, 0, 0)), so "@NO_PAINT@" is another fully transparent colour.
constexpr char16_t STYLESHEET_TEMPLATE[] = uR"QSS(
/* ---- Base and frame ---- */
QWidget {
    color: @C_TEXT@;
    font-family: "Segoe UI", "Microsoft YaHei UI", "PingFang SC", sans-serif;
    font-size: 13px;
}
QMainWindow, QDialog, QMessageBox {
    background: @C_BG@;
}
QStatusBar {
    background: @C_BG_TOP@;
    color: @C_TEXT_DIM@;
    border-top: 1px solid #30343a;
}
QToolTip {
    background: #33373d;
    color: @C_TEXT@;
    border: 1px solid @C_BORDER_LT@;
    padding: 6px 8px;
}
QSplitter::handle {
    background: #1a1c1f;
}
QSplitter::handle:horizontal {
    width: 2px;
}
QSplitter::handle:vertical {
    height: 2px;
}
#TopBar {
    background: @C_BG_TOP@;
    border-bottom: 1px solid #30343a;
}
#LeftPanel {
    background: @C_PANEL@;
    border-right: 1px solid #30343a;
}
#ThumbArea {
    background: @C_PANEL@;
    border-top: 1px solid #30343a;
}
#PanelTitle {
    color: @C_TEXT_DIM@;
    font-size: 12px;
    font-weight: 600;
    letter-spacing: 1px;
    padding: 2px 4px;
}

/* ---- Push buttons ---- */
QPushButton {
    background: @C_CARD@;
    border: 1px solid @C_BORDER_LT@;
    border-radius: 6px;
    padding: 7px 14px;
}
QPushButton:hover {
    background: #3a3f46;
    border-color: #596069;
}
QPushButton:pressed {
    background: #2b2f34;
}
QPushButton:disabled {
    background: #2a2d31;
    color: #6d7278;
    border-color: #363a40;
}
QPushButton:checked {
    background: @C_ACCENT_D@;
    border-color: @C_ACCENT_D@;
    color: #fff;
}
QPushButton:checked:disabled {
    background: #2c3a52;
    border-color: #2c3a52;
    color: #8195b3;
}
QPushButton[cssClass="primary"] {
    background: @C_ACCENT_D@;
    border: 1px solid @C_ACCENT_D@;
    color: #ffffff;
    font-weight: 600;
    padding: 8px 26px;
}
QPushButton[cssClass="primary"]:hover {
    background: @C_ACCENT_H@;
    border-color: @C_ACCENT_H@;
}
QPushButton[cssClass="primary"]:pressed {
    background: #336fc9;
}
QPushButton[cssClass="primary"]:disabled {
    background: #2c3a52;
    border-color: #2c3a52;
    color: #8195b3;
}
QPushButton[cssClass="flat"] {
    background: transparent;
    border: 1px solid transparent;
    color: @C_TEXT_DIM@;
}
QPushButton[cssClass="flat"]:hover {
    background: #33373d;
    color: @C_TEXT@;
}
QPushButton[cssClass="menu"] {
    text-align: left;
    padding: 10px 12px;
    background: transparent;
    border: none;
    border-radius: 6px;
    color: #c6cbd2;
    font-weight: 500;
}
QPushButton[cssClass="menu"]:hover {
    background: #31353b;
}
QPushButton[cssClass="menu"]:checked {
    background: #33404f;
    color: #ffffff;
    border-left: 3px solid @C_ACCENT@;
}

/* ---- Input fields ---- */
QLineEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
    background: @C_INPUT@;
    border: 1px solid @C_BORDER@;
    border-radius: 5px;
    padding: 5px 8px;
    selection-background-color: @C_ACCENT_D@;
}
QLineEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QComboBox:focus {
    border-color: @C_ACCENT@;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled,
QComboBox:disabled {
    color: #6d7278;
    background: #25282c;
}
QComboBox::drop-down {
    border: none;
    width: 22px;
}
QComboBox::down-arrow {
    image: none;
    width: 0px;
    height: 0px;
    border-left: 5px solid @NO_PAINT@;
    border-right: 5px solid @NO_PAINT@;
    border-top: 6px solid @C_TEXT_DIM@;
    margin-right: 7px;
}
QComboBox QAbstractItemView {
    background: #2f3338;
    color: @C_TEXT@;
    border: 1px solid @C_BORDER_LT@;
    selection-background-color: @C_ACCENT_D@;
    selection-color: #fff;
    outline: none;
}
QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button,
QDoubleSpinBox::down-button {
    width: 16px;
    background: #2f3338;
    border: none;
}
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow {
    image: none;
    width: 0px;
    height: 0px;
    border-left: 4px solid @NO_PAINT@;
    border-right: 4px solid @NO_PAINT@;
    border-bottom: 5px solid @C_TEXT_DIM@;
}
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow {
    image: none;
    width: 0px;
    height: 0px;
    border-left: 4px solid @NO_PAINT@;
    border-right: 4px solid @NO_PAINT@;
    border-top: 5px solid @C_TEXT_DIM@;
}

/* ---- Check boxes ---- */
QCheckBox {
    spacing: 6px;
    background: transparent;
}
QCheckBox::indicator {
    width: 16px;
    height: 16px;
    border-radius: 4px;
    border: 1px solid #8a919c;
    background: @C_INPUT@;
}
QCheckBox::indicator:hover {
    border-color: @C_ACCENT@;
}
QCheckBox::indicator:checked {
    background: @C_ACCENT_D@;
    border-color: @C_ACCENT_D@;
    image: url("@CHECK@");
}
QCheckBox::indicator:checked:disabled {
    background: #2c3a52;
    border-color: #2c3a52;
}

/* ---- Sliders (horizontal) ---- */
QSlider::groove:horizontal {
    height: 4px;
    background: #43474d;
    border-radius: 2px;
}
QSlider::sub-page:horizontal {
    background: @C_ACCENT_D@;
    border-radius: 2px;
}
QSlider::handle:horizontal {
    width: 16px;
    height: 16px;
    margin: -7px 0px;
    border-radius: 8px;
    background: #eceff3;
    border: 1px solid #9aa0a8;
}
QSlider::handle:horizontal:hover {
    background: #ffffff;
    border-color: @C_ACCENT@;
}
QSlider::handle:horizontal:disabled {
    background: #6d7278;
}

/* ---- Group boxes, progress bar, scrolling, labels, menus ---- */
QGroupBox {
    background: #282b2f;
    border: 1px solid #363a40;
    border-radius: 8px;
    margin-top: 14px;
    padding: 12px 8px 8px 8px;
    font-weight: 600;
}
QGroupBox::title {
    subcontrol-origin: margin;
    left: 10px;
    top: 3px;
    padding: 0px 6px;
    color: @C_TEXT_DIM@;
    font-weight: 600;
}
QProgressBar {
    background: @C_INPUT@;
    border: 1px solid #363a40;
    border-radius: 5px;
    text-align: center;
    color: @C_TEXT_DIM@;
    min-height: 16px;
    max-height: 16px;
}
QProgressBar::chunk {
    background: @C_ACCENT_D@;
    border-radius: 4px;
}
QScrollArea {
    background: transparent;
    border: none;
}
#qt_scrollarea_viewport {
    background: @C_PANEL@;
}
BasePanel {
    background: transparent;
}
BasePanel QLabel, QGroupBox QLabel {
    color: #c3c8cf;
}
BasePanel QLabel:disabled, QGroupBox QLabel:disabled {
    color: #6d7278;
}
QScrollBar:vertical {
    background: transparent;
    width: 10px;
    margin: 2px;
}
QScrollBar::handle:vertical {
    background: #494f58;
    border-radius: 5px;
    min-height: 30px;
}
QScrollBar::handle:vertical:hover {
    background: #5b626d;
}
QScrollBar:horizontal {
    background: transparent;
    height: 10px;
    margin: 2px;
}
QScrollBar::handle:horizontal {
    background: #494f58;
    border-radius: 5px;
    min-width: 30px;
}
QScrollBar::handle:horizontal:hover {
    background: #5b626d;
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0px;
    height: 0px;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: transparent;
}
QLabel {
    background: transparent;
}
QLabel[cssClass="dim"] {
    color: @C_TEXT_DIM@;
}
QLabel[cssClass="warning"] {
    color: @C_DANGER@;
}
QLabel[cssClass="title"] {
    font-size: 15px;
    font-weight: 700;
}
QMenu {
    background: #2f3338;
    color: @C_TEXT@;
    border: 1px solid @C_BORDER_LT@;
    padding: 4px;
}
QMenu::item {
    padding: 7px 24px 7px 14px;
    border-radius: 4px;
}
QMenu::item:selected {
    background: @C_ACCENT_D@;
    color: #fff;
}
QMenu::item:disabled {
    color: @C_TEXT_DIM@;
    background: transparent;
}

/* ---- Standard dialogs (file and folder pickers) ---- */
/* Their lists would otherwise keep the platform's white base under the theme's light text. */
QAbstractItemView {
    background: @C_INPUT@;
    alternate-background-color: #272a2f;
    color: @C_TEXT@;
    border: 1px solid @C_BORDER@;
    selection-background-color: @C_ACCENT_D@;
    selection-color: #fff;
}
QHeaderView::section {
    background: @C_CARD@;
    color: @C_TEXT_DIM@;
    border: none;
    border-right: 1px solid @C_BORDER@;
    border-bottom: 1px solid @C_BORDER@;
    padding: 4px 6px;
}
QToolButton {
    background: transparent;
    border: 1px solid transparent;
    border-radius: 4px;
    padding: 3px;
}
QToolButton:hover {
    background: @C_CARD@;
    border: 1px solid @C_BORDER_LT@;
}

/* ---- Thumbnail cards ---- */
#ThumbCard {
    background: #2b2f34;
    border: 2px solid transparent;
    border-radius: 8px;
}
#ThumbCard[selected="true"] {
    border: 2px solid @C_ACCENT@;
    background: #33383f;
}
#ThumbDel {
    background: rgba(24, 26, 29, 220);
    color: #fff;
    border: none;
    border-radius: 9px;
    font-size: 11px;
    font-weight: 700;
    padding: 0px;
}
#ThumbDel:hover {
    background: @C_DANGER@;
}
)QSS";

} // namespace

void apply_theme(QApplication& app) {
    apply_font(app);
    apply_style_sheet(app);
}

// Sets a 10-point "Segoe UI" as the application font; the sans-serif style hint lets Qt substitute
// a sans-serif family where that one is not installed. Once the sheet is applied, its QWidget rule
// gives styled widgets its own family list and a 13px size, so this font mostly matters for what
// is built or measured before the sheet arrives.
void apply_font(QApplication& app) {
    QFont font(u"Segoe UI"_s, 10);
    font.setStyleHint(QFont::SansSerif);
    app.setFont(font);
}

// Builds the sheet afresh on each call, which also runs _ensure_check_icon and so may write the
// check mark file to the temporary folder.
void apply_style_sheet(QApplication& app) {
    app.setStyleSheet(build_stylesheet());
}

// Takes the raw template and replaces each "@NAME@" token with its value, one pair at a time. Each
// token is closed by "@" on both sides, so none can match inside a longer one: "@C_TEXT@" is not
// found inside "@C_TEXT_DIM@", and "@C_ACCENT@" is not found inside "@C_ACCENT_D@". The colour
// pairs can therefore come in any order. A token that appears in the template but not in this list
// stays in the sheet as literal text.
QString build_stylesheet() {
    // The check mark path goes in last, so that nothing in it is taken for a placeholder.
    const QList<QPair<QString, QString>> values = {
        {u"@C_BG_TOP@"_s, C_BG_TOP},
        {u"@C_BG@"_s, C_BG},
        {u"@C_PANEL@"_s, C_PANEL},
        {u"@C_CARD@"_s, C_CARD},
        {u"@C_INPUT@"_s, C_INPUT},
        {u"@C_BORDER_LT@"_s, C_BORDER_LT},
        {u"@C_BORDER@"_s, C_BORDER},
        {u"@C_TEXT_DIM@"_s, C_TEXT_DIM},
        {u"@C_TEXT@"_s, C_TEXT},
        {u"@C_ACCENT_D@"_s, C_ACCENT_D},
        {u"@C_ACCENT_H@"_s, C_ACCENT_H},
        {u"@C_ACCENT@"_s, C_ACCENT},
        {u"@C_DANGER@"_s, C_DANGER},
        {u"@NO_PAINT@"_s, u"rgba(255, 255, 255, 0)"_s},
        {u"@CHECK@"_s, QString(_ensure_check_icon()).replace(u'\\', u'/')},
    };
    // The template is a UTF-16 raw literal, so it is read as-is, with no escape processing of its
    // quotes or backslashes.
    QString sheet = QString::fromUtf16(STYLESHEET_TEMPLATE);
    // QString::replace changes every occurrence, so a colour used by many rules needs only one
    // entry. Matching is case-sensitive, and an entry whose token is absent from the template
    // changes nothing.
    for (const auto& [name, value] : values)
        sheet.replace(name, value);
    return sheet;
}

// Uses one fixed file name in the system temporary folder, so the mark is drawn at most once while
// that file exists. Every later call, including those from other running instances, only checks
// that the file is there.
QString _ensure_check_icon() {
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("bit_theme_check.png"));
    if (QFileInfo::exists(path)) return path;
    // A 24×24 premultiplied ARGB image filled with transparency. Only the white stroke is opaque,
    // so the indicator's accent background from the sheet shows around the tick.
    QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it is destroyed, and painting ends, before
        // the image is saved. Saving while the painter is still active could write an unfinished
        // image.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // A 4px white pen with round caps and joins, so both ends and the bend of the tick are
        // rounded.
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick runs from (5,13) down to (10,18), a short stroke, then up to (19,6), a long
        // stroke. With the pen's 2px half-width, the ink spans about x 3 to 21 and y 4 to 20,
        // inside the 24px canvas.
        QPainterPath tick(QPointF(5, 13));
        tick.lineTo(10, 18);
        tick.lineTo(19, 6);
        p.drawPath(tick);
    }
    // The result of save() is not checked, and the path is returned either way.
    img.save(path, "PNG");
    return path;
}

} // namespace theme
