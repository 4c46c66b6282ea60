// SPDX-License-Identifier: MIT
#include "testutil.h"

#include <QDir>

namespace testutil {

// The static folder is the same on every call and is removed at process exit; APPDATA is set again
// on each call.
QTemporaryDir& isolate_appdata() {
    static QTemporaryDir dir;
    qputenv("APPDATA", dir.path().toUtf8());
    return dir;
}

QString data_path(const QString& name) {
    return QDir(QStringLiteral(TESSARIN_TEST_DATA)).filePath(name);
}

} // namespace testutil
