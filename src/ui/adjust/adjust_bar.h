// SPDX-License-Identifier: MIT
// The row above the canvas that says whom a change is for: "All photos" or "This photo", and,
// for a photo with an adjustment, "Reset this photo" and "Apply to all".
#pragma once

#include "ui/adjust/photo_adjustments.h"

#include <QFrame>

class QButtonGroup;
class QPushButton;

class AdjustBar : public QFrame {
    Q_OBJECT
public:
    explicit AdjustBar(QWidget* parent = nullptr);

    // Shows the mode; emits nothing.
    void show_mode(PhotoAdjustments::Mode mode);
    // "This photo" needs a selected photo; the two photo buttons show for an adjusted one.
    void show_photo(bool selected, bool adjusted);

    QPushButton* btn_all = nullptr;
    QPushButton* btn_this = nullptr;
    QPushButton* btn_reset_photo = nullptr;
    QPushButton* btn_apply_all = nullptr;

signals:
    void sig_mode(PhotoAdjustments::Mode mode);
    void sig_reset_photo();
    void sig_apply_to_all();

private:
    QButtonGroup* _group = nullptr;
};
