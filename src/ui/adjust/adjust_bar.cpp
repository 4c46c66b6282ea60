// SPDX-License-Identifier: MIT
#include "ui/adjust/adjust_bar.h"

#include "app/i18n.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

AdjustBar::AdjustBar(QWidget* parent) : QFrame(parent) {
    setObjectName("AdjustBar");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 4, 12, 4);
    h->setSpacing(0);
    _group = new QButtonGroup(this);
    _group->setExclusive(true);
    // The group id of each mode button is int(mode), which idClicked and show_mode() map back to
    // the mode.
    const auto mode_button = [&](const char* key, PhotoAdjustments::Mode mode) {
        auto* b = new QPushButton(i18n::tr(key), this);
        b->setProperty("cssClass", "menu");
        b->setCheckable(true);
        _group->addButton(b, int(mode));
        // Room for the text in the checked button's bolder face, which the size hint leaves out.
        QFont bold = b->font();
        bold.setWeight(QFont::DemiBold);
        // The minimum width is measured in the DemiBold face plus a fixed padding, so the text
        // fits once the button is checked.
        b->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(b->text()) + 32);
        h->addWidget(b);
        return b;
    };
    btn_all = mode_button("pv_all_photos", PhotoAdjustments::Mode::AllPhotos);
    btn_this = mode_button("pv_this_photo", PhotoAdjustments::Mode::ThisPhoto);
    btn_this->setToolTip(i18n::tr("tip_this_photo"));
    // The bar starts on "All photos", the same default mode that PhotoAdjustments starts in.
    btn_all->setChecked(true);
    // Only a click emits sig_mode; a mode set from code through show_mode() does not.
    connect(_group, &QButtonGroup::idClicked, this,
            [this](int id) { emit sig_mode(PhotoAdjustments::Mode(id)); });
    h->addSpacing(16);
    btn_reset_photo = new QPushButton(i18n::tr("pv_reset_photo"), this);
    btn_apply_all = new QPushButton(i18n::tr("pv_apply_to_all"), this);
    for (QPushButton* b : {btn_reset_photo, btn_apply_all}) {
        b->setProperty("cssClass", "flat");
        h->addWidget(b);
    }
    connect(btn_reset_photo, &QPushButton::clicked, this, &AdjustBar::sig_reset_photo);
    connect(btn_apply_all, &QPushButton::clicked, this, &AdjustBar::sig_apply_to_all);
    h->addStretch(1);
    // At first no photo is selected: "This photo" is disabled and the two photo buttons are
    // hidden.
    show_photo(false, false);
}

void AdjustBar::show_mode(PhotoAdjustments::Mode mode) {
    // The group's signals are blocked while the button is checked from code, so the change is not
    // reported back as a user choice.
    const QSignalBlocker block(_group);
    _group->button(int(mode))->setChecked(true);
}

// The photo buttons are shown only for an adjusted photo: a flat button looks the same disabled.
void AdjustBar::show_photo(bool selected, bool adjusted) {
    // "This photo" is only disabled, while the reset and apply buttons are hidden entirely unless
    // a photo is selected and has an adjustment.
    btn_this->setEnabled(selected);
    btn_reset_photo->setVisible(selected && adjusted);
    btn_apply_all->setVisible(selected && adjusted);
}
