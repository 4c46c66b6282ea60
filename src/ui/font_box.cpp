// SPDX-License-Identifier: MIT
#include "ui/font_box.h"

// Only remembers the pair. No font engine loads until the list opens.
void FontBox::set_face(int index, const QFont& face) {
    _waiting.emplace_back(index, face);
}

void FontBox::showPopup() {
    // Applied once and then cleared, so later openings redo nothing.
    for (const auto& [index, face] : _waiting)
        setItemData(index, face, Qt::FontRole);
    _waiting.clear();
    QComboBox::showPopup();
}
