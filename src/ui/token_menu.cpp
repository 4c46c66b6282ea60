// SPDX-License-Identifier: MIT
#include "ui/token_menu.h"

#include "app/i18n.h"
#include "model/tokens.h"

#include <QMenu>
#include <QToolButton>

// Each menu entry reads "{name}", two spaces, then the translated "menu_token_<name>" text. The
// click opens the menu directly (InstantPopup).
QToolButton* make_token_button(QWidget* parent, const std::function<void(const QString&)>& insert) {
    auto* button = new QToolButton(parent);
    button->setText(i18n::tr("btn_insert_token") + QStringLiteral(" ▾"));
    // The style's own arrow would sit on the text.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    button->setToolTip(i18n::tr("tip_insert_token"));
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    for (const char* name : tokens::TOKEN_NAMES) {
        const QString token = u'{' + QLatin1String(name) + u'}';
        QAction* action =
            menu->addAction(token + QStringLiteral("  ") +
                            i18n::tr(QStringLiteral("menu_token_") + QLatin1String(name)));
        // The lambda holds its own copies of `insert` and the token. The button is the context, so
        // the connection ends with the button.
        QObject::connect(action, &QAction::triggered, button, [insert, token] { insert(token); });
    }
    button->setMenu(menu);
    return button;
}
