// SPDX-License-Identifier: MIT
// Qt's own texts (standard buttons such as Yes and No, the file dialog) in the interface
// language, from the translations Qt installs beside itself.
#pragma once

#include <QString>

namespace qt_translations {

// Makes Qt's own texts follow `language` ("zh": Simplified Chinese) from now on, replacing the
// translation installed by an earlier call; English needs none. False when none is installed.
bool install(const QString& language);

} // namespace qt_translations
