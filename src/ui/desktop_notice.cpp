// SPDX-License-Identifier: MIT
#include "ui/desktop_notice.h"

#include "app/constants.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace desktop_notice {

void send(const QString& title, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app name, id to replace (none), icon, summary, body, actions, hints, timeout (server's)
    call << constants::APP_NAME << uint(0) << constants::desktop_id() << title << body
         << QStringList() << QVariantMap() << int(-1);
    bus.send(call);
}

} // namespace desktop_notice
