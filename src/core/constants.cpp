// SPDX-License-Identifier: MIT
#include "core/constants.h"

namespace constants {

// Both strings are fixed at build time by the TESSARIN_VERSION and TESSARIN_WEBSITE macros.
QString app_version() {
    return QStringLiteral(TESSARIN_VERSION);
}
QString official_website() {
    return QStringLiteral(TESSARIN_WEBSITE);
}

} // namespace constants
