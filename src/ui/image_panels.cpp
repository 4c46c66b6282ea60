// SPDX-License-Identifier: MIT
#include "ui/image_panels.h"

#include "app/i18n.h"
#include "model/layer_defaults.h"
#include "ui/dialogs.h"
#include "ui/elided_line_edit.h"
#include "ui/position_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// The dialog title and filter are kept as keys rather than translated text, so _browse translates
// them each time it opens the dialog.
ImageFilePanel::ImageFilePanel(const Setup& setup, QWidget* parent)
    : BasePanel(parent), _dialog_title_key(QString::fromLatin1(setup.dialog_title_key)),
      _filter_key(QString::fromLatin1(setup.filter_key)) {
    _add_enable_row(setup.enable_key, false);

    // The path field has the field column's whole width, the buttons a line of their own
    // under it: beside them, in the narrow column, it kept too little to show anything.
    auto* file_field = new QWidget(this);
    auto* column = new QVBoxLayout(file_field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    edt_path = new ElidedLineEdit(file_field);
    // Read-only: the path changes only through the pick and clear buttons, and each of them also
    // sets the enable box to match.
    edt_path->setReadOnly(true);
    edt_path->setPlaceholderText(i18n::tr(setup.placeholder_key));
    column->addWidget(edt_path);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btn_pick = new QPushButton(i18n::tr("btn_pick"), file_field);
    connect(btn_pick, &QPushButton::clicked, this, &ImageFilePanel::_browse);
    buttons->addWidget(btn_pick);
    btn_clear = new QPushButton(i18n::tr("btn_clear"), file_field);
    connect(btn_clear, &QPushButton::clicked, this, &ImageFilePanel::_clear);
    buttons->addWidget(btn_clear);
    for (QPushButton* b : {btn_pick, btn_clear})
        b->setStyleSheet(QStringLiteral("padding:7px 8px;"));
    column->addLayout(buttons);
    _form->addRow(i18n::tr(setup.source_label_key), file_field);

    // The slider runs from 5 to setup.scale_max and starts at setup.scale, so the image watermark
    // allows up to 200 and the sticker up to 100.
    const SliderRow scale = _slider_row(5, setup.scale_max, setup.scale);
    slider_scale = scale.slider;
    lbl_scale = scale.label;
    connect(slider_scale, &QSlider::valueChanged, this, &ImageFilePanel::_emit);
    _form->addRow(i18n::tr("lbl_scale"), scale.row);

    cmb_basis = new QComboBox(this);
    // Each item carries the basis string as data, but the code reads the basis by index, with 1
    // for the shorter side and 0 for the width. This order must therefore match set_scale_basis,
    // _on_basis_changed and _file_params.
    cmb_basis->addItem(i18n::tr("basis_width"), relative_size::BASIS_WIDTH);
    cmb_basis->addItem(i18n::tr("basis_shorter_side"), relative_size::BASIS_SHORTER_SIDE);
    // Connected only after both items are in, because adding the first item moves the index from
    // -1 to 0 and would otherwise run _on_basis_changed during construction.
    connect(cmb_basis, &QComboBox::currentIndexChanged, this, &ImageFilePanel::_on_basis_changed);
    _form->addRow(i18n::tr("lbl_scale_basis"), cmb_basis);
}

void ImageFilePanel::set_scale_basis(const QString& basis) {
    // Blocked so that showing a stored basis does not rescale the slider. _basis_index is updated
    // by hand instead, so the next change the user makes converts from the right side.
    const QSignalBlocker block(cmb_basis);
    cmb_basis->setCurrentIndex(basis == relative_size::BASIS_SHORTER_SIDE ? 1 : 0);
    _basis_index = cmb_basis->currentIndex();
}

// The scale is carried over for the selected photo, so the layer keeps its size there.
void ImageFilePanel::_on_basis_changed() {
    // The slider is multiplied by old side / new side. For a 4000×3000 photo at 20% of the width
    // (800 px), switching to the shorter side gives 20·4000/3000 = 26.67, rounded to 27, which is
    // 810 px of 3000.
    const QSize photo = photo_size();
    const auto side = [&](int index) {
        return index == 1 ? std::min(photo.width(), photo.height()) : photo.width();
    };
    const int from = side(_basis_index), to = side(cmb_basis->currentIndex());
    _basis_index = cmb_basis->currentIndex();
    // With no photo size, or a zero side, the value is left as is, which avoids a division by
    // zero; the basis still changes and _emit still runs.
    if (from > 0 && to > 0) {
        // The slider is kept silent so that the single _emit below reports the change; the label
        // is written here because the blocked slider signals nothing.
        const QSignalBlocker block(slider_scale);
        slider_scale->setValue(int(std::lround(slider_scale->value() * double(from) / to)));
        lbl_scale->setText(QString::number(slider_scale->value()));
    }
    _emit();
}

void ImageFilePanel::set_scale(int v) {
    {
        // The blocker is scoped so the slider is silent only while it moves. The label reads the
        // slider back, so a value outside 5..scale_max shows as the slider clamped it.
        const QSignalBlocker block(slider_scale);
        slider_scale->setValue(v);
    }
    lbl_scale->setText(QString::number(slider_scale->value()));
}

void ImageFilePanel::_browse() {
    const QString path = dialogs::seam().open_file(this, i18n::tr(_dialog_title_key), QString(),
                                                   i18n::tr(_filter_key));
    // A cancelled dialog gives an empty path: the path, the enable box and the layer are left
    // untouched and nothing is emitted.
    if (path.isEmpty()) return;
    edt_path->setText(path);
    chk_enable->setChecked(true);
    _emit();
}

void ImageFilePanel::_clear() {
    edt_path->clear();
    chk_enable->setChecked(false);
    _emit();
}

void ImageFilePanel::_file_params(LayerParams& p) const {
    p.enabled = chk_enable->isChecked();
    // Trimmed so that stray spaces around the path do not reach the layer record.
    p.path = edt_path->text().trimmed();
    p.scale_percent = slider_scale->value();
    // Only the shorter side is written; for the width, scale_basis keeps whatever p held, which is
    // unset for the fresh records collect passes in.
    if (cmb_basis->currentIndex() == 1) p.scale_basis = relative_size::BASIS_SHORTER_SIDE;
}

ImageWatermarkPanel::ImageWatermarkPanel(QWidget* parent)
    : ImageFilePanel({"enable_image", "lbl_source", "ph_image_path", "dlg_pick_image_wm",
                      "filter_images", 200, layer_defaults::IMAGE_WATERMARK_SCALE_PERCENT},
                     parent) {
    const SliderRow opacity = _slider_row(0, 100, layer_defaults::IMAGE_WATERMARK_OPACITY);
    slider_opacity = opacity.slider;
    connect(slider_opacity, &QSlider::valueChanged, this, &ImageWatermarkPanel::_emit);
    _form->addRow(i18n::tr("lbl_opacity"), opacity.row);

    _add_rotation_row();
    const layer_defaults::Placement place = layer_defaults::placement(OverlayKind::ImageWatermark);
    _add_position_row(QString::fromLatin1(place.position));
    // The margin row has a pixel box and a percent box; collect reads only the one matching
    // sizes_in_percent.
    const SizeRow margin = _add_size_row("lbl_margin", 0, 500, place.margin, QStringLiteral(" px"),
                                         relative_size::MARGIN_PERCENT);
    spin_margin = margin.px;
    spin_margin_percent = margin.percent;
    _add_hint_row("hint_canvas");
}

LayerParams ImageWatermarkPanel::collect() const {
    LayerParams p;
    _file_params(p);
    p.opacity = slider_opacity->value();
    p.rotation = spin_rotation->value();
    p.position = position->value();
    // Only the margin in the unit in use is written, so the other stays unset in the record.
    if (sizes_in_percent())
        p.margin_percent = spin_margin_percent->value();
    else
        p.margin = spin_margin->value();
    _pos_params(p);
    return p;
}

// The sticker picks only from the PNG filter and has no opacity or margin row, so its collect
// writes neither.
StickerPanel::StickerPanel(QWidget* parent)
    : ImageFilePanel({"enable_sticker", "lbl_sticker_source", "ph_sticker_path", "dlg_pick_sticker",
                      "filter_png", 100, layer_defaults::STICKER_SCALE_PERCENT},
                     parent) {
    _add_rotation_row();
    _add_position_row(
        QString::fromLatin1(layer_defaults::placement(OverlayKind::Sticker).position));
    _add_hint_row("hint_canvas");
}

LayerParams StickerPanel::collect() const {
    LayerParams p;
    _file_params(p);
    p.rotation = spin_rotation->value();
    p.position = position->value();
    _pos_params(p);
    return p;
}
