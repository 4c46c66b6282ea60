// SPDX-License-Identifier: MIT
// A desktop notification through the freedesktop notification service on the session bus.
#pragma once

#include <QString>

namespace desktop_notice {

// Sent without waiting for an answer: where there is no session bus or no notification
// service, nothing happens and nothing is reported.
void send(const QString& title, const QString& body);

} // namespace desktop_notice
