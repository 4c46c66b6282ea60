// SPDX-License-Identifier: MIT
// Qt's own texts (standard buttons such as Yes and No, the file dialog) in the interface
// language, from the translations Qt installs beside itself.
#pragma once

#include <QString>

namespace qt_translations {

// Loads and installs Qt's translation for `language` ("zh": Simplified Chinese) on the running
// application; English needs none. False when nothing was installed.
bool install(const QString& language);

} // namespace qt_translations
