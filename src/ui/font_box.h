// SPDX-License-Identifier: MIT
// The font box: each entry of its list is drawn in its own face. The faces are handed to the
// list when it first opens: measured at start-up (the list lays its entries out again whenever
// the style changes), each face loads a font engine, about 100 M instructions for a system's
// fonts before the window's first frame.
#pragma once

#include <QComboBox>
#include <QFont>
#include <vector>

class FontBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // Entry `index` is drawn in `face` once the list has opened.
    void set_face(int index, const QFont& face);
    void showPopup() override;

private:
    std::vector<std::pair<int, QFont>> _waiting;
};
