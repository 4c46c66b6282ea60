// SPDX-License-Identifier: MIT
#include "ui/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QSlider>
#include <QWidget>

namespace wheel_guard {

namespace {

class Guard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override {
        if (event->type() != QEvent::Wheel || static_cast<QWidget*>(obj)->hasFocus()) return false;
        // Kept from the control but left unaccepted, so Qt hands it on to the parents and the
        // scroll area scrolls.
        event->ignore();
        return true;
    }
};

} // namespace

void install(QWidget* root) {
    auto* guard = new Guard(root);
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QSlider*>(w) &&
            !qobject_cast<QComboBox*>(w))
            continue;
        w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(guard);
    }
}

} // namespace wheel_guard
