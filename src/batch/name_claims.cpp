// SPDX-License-Identifier: MIT
#include "batch/name_claims.h"

#include <QFileInfo>

NameClaims::NameClaims(const QStringList& inputs) {
    for (const QString& input : inputs) {
        const QString canonical = QFileInfo(input).canonicalFilePath();
        if (!canonical.isEmpty()) _inputs.insert(canonical);
    }
}

// A name with nothing behind it cannot be an input; only existing paths need resolving.
bool NameClaims::_is_input(const QString& path) const {
    if (_inputs.isEmpty()) return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && _inputs.contains(canonical);
}
