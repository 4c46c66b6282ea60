// SPDX-License-Identifier: MIT
#include "app/constants.h"

namespace constants {

// Each of these three returns a build-time macro as a string literal, so the values are fixed when
// compiled.
QString app_version() {
    return QStringLiteral(TESSARIN_VERSION);
}
QString desktop_id() {
    return QStringLiteral(TESSARIN_DESKTOP_ID);
}
QString official_website() {
    return QStringLiteral(TESSARIN_WEBSITE);
}

} // namespace constants
