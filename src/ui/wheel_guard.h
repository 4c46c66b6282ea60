// SPDX-License-Identifier: MIT
// The desktop convention for controls inside a scrolled column: a spin box, slider or combo box
// takes the mouse wheel only while it has the keyboard focus (a click gives it); otherwise the
// wheel scrolls the column, so scrolling past a control never changes its value.
#pragma once

class QWidget;

namespace wheel_guard {

// Applies the convention to every such control under `root` (present ones only). Their focus
// policy becomes Qt::StrongFocus, since a wheel that gave focus would defeat the check.
void install(QWidget* root);

} // namespace wheel_guard
