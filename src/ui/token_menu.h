// SPDX-License-Identifier: MIT
// The "Insert token" button of the text panels and the naming pattern: a menu of the photo
// tokens, each with what it stands for.
#pragma once

#include <QString>
#include <functional>

class QToolButton;
class QWidget;

// `insert` receives the chosen token with its braces, e.g. "{date}".
QToolButton* make_token_button(QWidget* parent, const std::function<void(const QString&)>& insert);
