// SPDX-License-Identifier: MIT
#include "ui/position_grid.h"

#include "app/i18n.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QPushButton>
#include <utility>

// Button i goes to row i / 3 and column i % 3, so "cr" at index 5 lands in row 1, column 2; the
// layout's columns 0 to 2 hold the cells and column 3 is left for stretch.
PositionGrid::PositionGrid(const QString& default_key, QWidget* parent)
    : QWidget(parent), _value(default_key) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    _group = new QButtonGroup(this);
    _group->setExclusive(true);
    for (int i = 0; i < int(GRID_ORDER.size()); ++i) {
        const QString& key = GRID_ORDER[i];
        auto* b = new QPushButton(this);
        b->setCheckable(true);
        b->setFixedSize(26, 26);
        b->setToolTip(i18n::tr(QStringLiteral("pos_") + key));
        _group->addButton(b);
        grid->addWidget(b, i / 3, i % 3);
        // The key is captured by value, so each button reports its own cell whatever the loop
        // variable later holds.
        connect(b, &QPushButton::clicked, this, [this, key] { _on_clicked(key); });
        buttons.insert(key, b);
    }
    // Keeps the cells packed at the left however wide the panel is.
    grid->setColumnStretch(3, 1);
    set_value(default_key);
}

void PositionGrid::set_value(const QString& key) {
    if (!buttons.contains(key)) return;
    _value = key;
    _light_value();
}

void PositionGrid::set_free(bool free) {
    _free = free;
    _light_value();
}

void PositionGrid::_light_value() {
    if (!_free) {
        buttons.value(_value)->setChecked(true);
        return;
    }
    // An exclusive group keeps its checked button checked.
    _group->setExclusive(false);
    for (QPushButton* b : std::as_const(buttons))
        b->setChecked(false);
    _group->setExclusive(true);
}

// A click does not clear the free state; only set_free does, so the owner decides when the layer
// snaps back.
void PositionGrid::_on_clicked(const QString& key) {
    _value = key;
    emit changed(key);
}
