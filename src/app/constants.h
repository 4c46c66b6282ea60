// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace constants {

inline const QString APP_NAME = QStringLiteral("Tessarin Batch");
// Also the name of the per-user settings folder.
inline const QString APP_ID = QStringLiteral("TessarinBatch");
// Version shown in the about text ("v" + this).
QString app_version();
// Name of the installed desktop entry and icon (reverse domain); the window says it belongs to it.
QString desktop_id();
// Set at configure time (CMake cache entry OFFICIAL_WEBSITE).
QString official_website();

} // namespace constants
