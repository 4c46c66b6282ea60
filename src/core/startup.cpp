// SPDX-License-Identifier: MIT
#include "core/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace startup {

QString resource_path(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

QStringList expand_command_line(const QStringList& args) {
    QStringList out;
    for (const QString& arg : args) {
        const QFileInfo info(arg);
        if (!info.exists()) continue;
        if (!info.isDir()) {
            out << arg;
            continue;
        }
        // QDir's own name sort folds case on some platforms; code-point order is wanted here.
        QStringList names = QDir(arg).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        std::sort(names.begin(), names.end());
        const QDir dir(arg);
        for (const QString& name : names)
            out << dir.filePath(name);
    }
    return out;
}

} // namespace startup
