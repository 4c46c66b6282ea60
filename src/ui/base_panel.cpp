// SPDX-License-Identifier: MIT
#include "ui/base_panel.h"

#include "app/i18n.h"
#include "ui/position_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
const char* const ENABLE_STYLE = "font-weight:600; color:#6aa3ff; background:transparent;";
const char* const HINT_STYLE = "color:#8a8f96; font-size:12px; background:transparent;";
// What the percentage boxes start from before any photo is selected.
constexpr int TYPICAL_SHORTER_SIDE = 2000;
} // namespace

// Rows are appended to this form by the _add_* helpers in the order they are called.
BasePanel::BasePanel(QWidget* parent) : QWidget(parent) {
    _form = new QFormLayout(this);
    _form->setContentsMargins(12, 12, 12, 12);
    _form->setVerticalSpacing(9);
    _form->setHorizontalSpacing(8);
    _form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool BasePanel::is_enabled() const {
    // Requires _add_enable_row() to have run, since chk_enable is only set there.
    return chk_enable->isChecked();
}

void BasePanel::set_custom_pos(double fx, double fy) {
    _pos_mode = QStringLiteral("custom");
    // Both fractions are clamped to 0..1, so 1.2 becomes 1.0.
    _custom_pos = {std::clamp(fx, 0.0, 1.0), std::clamp(fy, 0.0, 1.0)};
    _show_pos_mode();
}

void BasePanel::_use_grid_pos() {
    // _custom_pos is kept, so a later switch back to the free position still has its place.
    _pos_mode = QStringLiteral("grid");
    _show_pos_mode();
}

// A dragged layer sits in no cell: the grid shows none lit, and this line says where it is.
void BasePanel::_show_pos_mode() {
    // Before a position row exists only the stored mode changes; nothing is shown.
    if (!lbl_free_pos) return;
    const bool free = _pos_mode == QLatin1String("custom");
    position->set_free(free);
    lbl_free_pos->setVisible(free);
    if (free)
        lbl_free_pos->setText(i18n::tr_shown("pos_free", qRound(_custom_pos.first * 100),
                                             qRound(_custom_pos.second * 100)));
}

void BasePanel::set_placement(const QString& pos_mode, double fx, double fy) {
    // The custom position is stored first even when grid mode follows, and any mode other than
    // "custom" counts as grid.
    set_custom_pos(fx, fy);
    if (pos_mode != QLatin1String("custom")) _use_grid_pos();
}

void BasePanel::set_rotation(int v) {
    // A rotation set from code emits no change.
    const QSignalBlocker block(spin_rotation);
    spin_rotation->setValue(v);
}

QCheckBox* BasePanel::_make_enable_box(const QString& text, bool ticked) {
    auto* box = new QCheckBox(text, this);
    box->setChecked(ticked);
    box->setStyleSheet(QString::fromLatin1(ENABLE_STYLE));
    // Every tick change reports the panel's values through _emit.
    connect(box, &QCheckBox::stateChanged, this, &BasePanel::_emit);
    return box;
}

void BasePanel::_pos_params(LayerParams& p) const {
    p.pos_mode = _pos_mode;
    p.custom_pos = _custom_pos;
}

void BasePanel::_apply_base(const LayerParams& p) {
    // Only keys present in the record are applied; absent keys leave the widgets as they are.
    if (p.enabled) chk_enable->setChecked(*p.enabled);
    // The rotation is rounded to whole degrees, so 12.6 becomes 13, and it is skipped in a panel
    // without a rotation row.
    if (p.rotation && spin_rotation) spin_rotation->setValue(int(std::lround(*p.rotation)));
    if (!position) return;
    if (p.position) position->set_value(*p.position);
    // A missing position or mode falls back to the panel's current one.
    const std::pair<double, double> at = p.custom_pos.value_or(_custom_pos);
    set_placement(p.pos_mode.value_or(_pos_mode), at.first, at.second);
}

void BasePanel::_apply_unit(const LayerParams& p) {
    // A record with any percentage key shows "% of photo"; the sizes it gives in pixels only
    // keep their pixel values in the hidden boxes.
    set_sizes_in_percent(p.font_size_percent || p.tile_spacing_percent || p.margin_percent);
}

BasePanel::SliderRow BasePanel::_slider_row(int slider_min, int slider_max, int value) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setRange(slider_min, slider_max);
    slider->setValue(value);
    h->addWidget(slider, 1);
    auto* label = new QLabel(QString::number(slider->value()), row);
    label->setFixedWidth(36);
    h->addWidget(label);
    // The helper links the slider only to its value label.
    connect(slider, &QSlider::valueChanged, label,
            [label](int v) { label->setText(QString::number(v)); });
    return {row, slider, label};
}

void BasePanel::_add_enable_row(const QString& text_key, bool ticked) {
    // This is the box that is_enabled() reads.
    chk_enable = _make_enable_box(i18n::tr(text_key), ticked);
    _form->addRow(chk_enable);
}

QSpinBox* BasePanel::_add_spin_row(const QString& label_key, int min, int max, int value,
                                   const QString& suffix) {
    auto* spin = new QSpinBox(this);
    spin->setRange(min, max);
    spin->setValue(value);
    spin->setSuffix(suffix);
    connect(spin, &QSpinBox::valueChanged, this, &BasePanel::_emit);
    _form->addRow(i18n::tr(label_key), spin);
    return spin;
}

BasePanel::SizeRow BasePanel::_add_size_row(const QString& label_key, int min, int max, int value,
                                            const QString& suffix, relative_size::Range range) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* px = new QSpinBox(row);
    px->setRange(min, max);
    px->setValue(value);
    px->setSuffix(suffix);
    auto* percent = new QDoubleSpinBox(row);
    percent->setDecimals(2);
    percent->setSingleStep(0.1);
    percent->setRange(range.min, range.max);
    // Until a photo is selected, the pixels as a share of a typical photo's shorter side.
    percent->setValue(
        std::clamp(relative_size::to_percent(value, TYPICAL_SHORTER_SIDE), range.min, range.max));
    percent->setSuffix(QStringLiteral(" %"));
    // Both boxes report changes, whichever of them is visible.
    connect(px, &QSpinBox::valueChanged, this, &BasePanel::_emit);
    connect(percent, &QDoubleSpinBox::valueChanged, this, &BasePanel::_emit);
    h->addWidget(px, 1);
    h->addWidget(percent, 1);
    // A single unit combo serves every size row; it is made with the first one, with index 0 for
    // pixels and 1 for percent, which sizes_in_percent() relies on.
    if (!cmb_unit) {
        // A row of its own above the first size: beside a value, in the narrow column, its
        // "% of photo" was cut to "% of ph".
        cmb_unit = new QComboBox(this);
        cmb_unit->addItem(i18n::tr("unit_px"), QStringLiteral("px"));
        cmb_unit->addItem(i18n::tr("unit_percent"), QStringLiteral("percent"));
        cmb_unit->setToolTip(i18n::tr("tip_size_unit"));
        connect(cmb_unit, &QComboBox::currentIndexChanged, this, &BasePanel::_on_unit_changed);
        _form->addRow(i18n::tr("lbl_size_unit"), cmb_unit);
    }
    _form->addRow(i18n::tr(label_key), row);
    _size_rows.push_back({px, percent});
    // The new row is shown in the current unit at once.
    _show_unit();
    return _size_rows.back();
}

void BasePanel::set_photo_size(QSize size) {
    // The size is only stored; _on_unit_changed() uses it to convert values.
    _photo_size = size;
}

bool BasePanel::sizes_in_percent() const {
    // A panel without size rows has no combo and always reports pixels.
    return cmb_unit && cmb_unit->currentIndex() == 1;
}

void BasePanel::set_sizes_in_percent(bool on) {
    if (!cmb_unit) return;
    // Blocking the combo skips _on_unit_changed(), so a loaded record switches the unit without
    // converting or emitting.
    const QSignalBlocker block(cmb_unit);
    cmb_unit->setCurrentIndex(on ? 1 : 0);
    _show_unit();
}

void BasePanel::_show_unit() {
    const bool percent = sizes_in_percent();
    for (const SizeRow& r : _size_rows) {
        r.px->setVisible(!percent);
        r.percent->setVisible(percent);
    }
}

// The values are carried over for the selected photo, so the preview does not move.
void BasePanel::_on_unit_changed() {
    // With no photo selected the side is 0, and switching the unit only swaps which boxes are
    // visible.
    const int side = std::min(_photo_size.width(), _photo_size.height());
    if (side > 0) {
        for (const SizeRow& r : _size_rows) {
            // Both boxes are blocked during conversion, so one _emit() at the end reports the
            // change once.
            const QSignalBlocker b1(r.px), b2(r.percent);
            // The direction follows the new unit: pixels to percent of the shorter side, or back.
            if (sizes_in_percent())
                r.percent->setValue(relative_size::to_percent(r.px->value(), side));
            else
                r.px->setValue(relative_size::to_pixels(r.percent->value(), side));
        }
    }
    _show_unit();
    _emit();
}

void BasePanel::_add_rotation_row() {
    // Rotation is a whole number of degrees from -180 to 180, starting at 0.
    spin_rotation = _add_spin_row("lbl_rotation", -180, 180, 0, QStringLiteral(" °"));
}

void BasePanel::_add_position_row(const QString& default_key) {
    position = new PositionGrid(default_key);
    // Grid mode first, so the change reports the clicked cell's placement.
    connect(position, &PositionGrid::changed, this, &BasePanel::_use_grid_pos);
    connect(position, &PositionGrid::changed, this, &BasePanel::_emit);
    // The grid and, under it, the free position line share the field column.
    auto* column = new QWidget(this);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(position);
    // The free-position line sits under the grid and is shown only for a dragged layer.
    lbl_free_pos = new QLabel(column);
    lbl_free_pos->setStyleSheet(QString::fromLatin1(HINT_STYLE));
    v->addWidget(lbl_free_pos);
    _form->addRow(i18n::tr("lbl_position"), column);
    // Sets the line's initial visibility from the current mode.
    _show_pos_mode();
}

void BasePanel::_add_hint_row(const QString& text_key) {
    auto* hint = new QLabel(i18n::tr(text_key), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QString::fromLatin1(HINT_STYLE));
    _form->addRow(hint);
}

QWidget* BasePanel::_check_row(std::initializer_list<QCheckBox*> boxes) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    for (QCheckBox* box : boxes) {
        // The boxes are moved into the row, and each change is reported through _emit.
        box->setParent(row);
        connect(box, &QCheckBox::stateChanged, this, &BasePanel::_emit);
        h->addWidget(box);
    }
    // The stretch keeps the boxes packed to the left.
    h->addStretch(1);
    return row;
}
