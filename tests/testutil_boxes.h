// SPDX-License-Identifier: MIT
// Message boxes of the window under test, answered through the dialog seam.
#pragma once

#include "ui/dialogs.h"

#include <QMessageBox>
#include <QStringList>

namespace testutil {

// Records every message box's title and answers it with `answer`.
struct BoxRecorder {
    QStringList titles;
    explicit BoxRecorder(QMessageBox::StandardButton answer) {
        dialogs::seam().exec_box = [this, answer](QMessageBox& box) {
            titles << box.windowTitle();
            return int(answer);
        };
    }
    ~BoxRecorder() { dialogs::reset(); }
};

} // namespace testutil
