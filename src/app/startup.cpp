// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include "app/constants.h"
#include "base/code_points.h"
#include "base/file_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace startup {

QString resource_path(const QString& name) {
    return QDir(resource_dir(QCoreApplication::applicationDirPath(),
                             QStringLiteral(TESSARIN_DATA_FROM_BIN)))
        .filePath(name);
}

QString resource_dir(const QString& exe_dir, const QString& installed_relative) {
    const QString installed = QDir::cleanPath(QDir(exe_dir).filePath(installed_relative));
    return QFileInfo(installed).isDir() ? installed : exe_dir;
}

std::optional<QString> info_text(const QStringList& args) {
    for (const QString& arg : args) {
        if (arg == QLatin1String("--")) break;
        if (arg == QLatin1String("--version"))
            return constants::APP_NAME + u' ' + constants::app_version() + u'\n';
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return QStringLiteral(
                "Usage: tessarin [IMAGE-OR-FOLDER...]\n"
                "Opens the Tessarin Batch window. Image files given here are added to the image\n"
                "list; a folder adds its images, one level deep, in name order (with \"Include\n"
                "subfolders\" ticked when the window last closed, those of its whole tree).\n"
                "  -h, --help  show this text\n"
                "  --version   show the program version\n"
                "  --          every argument after it is a path\n"
                "tessarin-cli runs the same engine and batch without a window.\n");
    }
    return std::nullopt;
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
        // QDir also drops names that are not valid UTF-8; they are kept, readable, to fail by name.
        QStringList names = file_names::entries(arg);
        std::sort(names.begin(), names.end(), code_point_less);
        const QDir dir(arg);
        for (const QString& name : names)
            out << dir.filePath(name);
    }
    return out;
}

} // namespace startup
