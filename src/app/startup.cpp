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

// TESSARIN_DATA_FROM_BIN is the data folder's path relative to the executable's folder.
QString resource_path(const QString& name) {
    return QDir(resource_dir(QCoreApplication::applicationDirPath(),
                             QStringLiteral(TESSARIN_DATA_FROM_BIN)))
        .filePath(name);
}

QString resource_dir(const QString& exe_dir, const QString& installed_relative) {
    // cleanPath folds the "..": "/opt/t/bin" with "../share/tessarin" gives
    // "/opt/t/share/tessarin". The executable's folder is used only when that is not a folder.
    const QString installed = QDir::cleanPath(QDir(exe_dir).filePath(installed_relative));
    return QFileInfo(installed).isDir() ? installed : exe_dir;
}

std::optional<QString> info_text(const QStringList& args) {
    // Whichever of --version or --help comes first decides. Nothing after "--" is looked at.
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
                "  -h, --help       show this text\n"
                "  --version        show the program version\n"
                "  --select FILE    show this image of the list first\n"
                "  --subfolder N:DIR\n"
                "                   path N (from 0) was found in DIR, under a folder added with\n"
                "                   its subfolders (a restart passes it on)\n"
                "  --               every argument after it is a path\n"
                "tessarin-cli runs the same engine and batch without a window.\n");
    }
    return std::nullopt;
}

// Index i of `subfolders` belongs to paths[i], and empty entries are left out. Paths {a, b} with
// subfolders {"", "x"} give "--subfolder 1:x -- a b".
QStringList restart_arguments(const QStringList& paths, const QString& selected,
                              const QStringList& subfolders) {
    QStringList args;
    if (!selected.isEmpty()) args << QStringLiteral("--select") << selected;
    for (qsizetype i = 0; i < subfolders.size(); ++i)
        if (!subfolders[i].isEmpty())
            args << QStringLiteral("--subfolder") << QString::number(i) + u':' + subfolders[i];
    // Every path after "--", so that a file named like an option stays a file.
    return args << QStringLiteral("--") << paths;
}

QString selected_on_command_line(const QStringList& args) {
    // The i + 1 bound ignores a trailing "--select" with no file. The first "--select" wins.
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--")) break;
        if (args[i] == QLatin1String("--select")) return args[i + 1];
    }
    return {};
}

QStringList path_arguments(const QStringList& args) {
    QStringList out;
    bool options = true;
    // An option's value is skipped with it. Any other argument, even "--help", is kept as a path.
    // After the first "--", everything is kept, a second "--" included.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (options && arg == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && (arg == QLatin1String("--select") || arg == QLatin1String("--subfolder"))) {
            ++i;
            continue;
        }
        out << arg;
    }
    return out;
}

// The text is split at the first colon only, so "2:/a:b" maps 2 to "/a:b". A non-numeric or
// negative N is ignored, and a repeated N keeps the last DIR.
QHash<qsizetype, QString> subfolders_on_command_line(const QStringList& args) {
    QHash<qsizetype, QString> out;
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--")) break;
        if (args[i] != QLatin1String("--subfolder")) continue;
        bool ok = false;
        const qsizetype n = args[i + 1].section(u':', 0, 0).toLongLong(&ok);
        if (ok && n >= 0) out.insert(n, args[i + 1].section(u':', 1));
    }
    return out;
}

// Missing paths are dropped, files kept as given, and folders replaced by their entries in
// code-point order.
QStringList expand_command_line(const QStringList& args, file_names::Spelling spelling) {
    QStringList out;
    for (const QString& arg : path_arguments(args)) {
        const file_names::Kind kind = file_names::kind(arg);
        if (kind == file_names::Kind::Missing) continue;
        if (kind != file_names::Kind::Folder) {
            out << arg;
            continue;
        }
        // QDir's own name sort folds case on some platforms; code-point order is wanted here.
        // QDir also drops names that are not valid UTF-8; they are kept, readable, to fail by name.
        QStringList names = file_names::entries(arg, spelling);
        std::sort(names.begin(), names.end(), code_point_less);
        const QDir dir(arg);
        for (const QString& name : names)
            out << dir.filePath(name);
    }
    return out;
}

} // namespace startup
