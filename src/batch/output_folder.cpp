// SPDX-License-Identifier: MIT
#include "batch/output_folder.h"

#include "base/file_names.h"

#include <QFile>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace output_folder {

// A failed stat, meaning nothing is there yet, falls through to creation; only an existing
// non-folder gets its own message before create_directories is tried.
QString prepare(const QString& dir) {
    const QByteArray path = file_names::encode(dir);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        return QStringLiteral("the output folder %1 is a file, not a folder").arg(dir);
    std::error_code error;
    // An existing folder sets no error, so preparing the same folder again returns empty.
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()), error);
    if (error)
        return QStringLiteral("cannot create the output folder %1: %2")
            .arg(dir, QString::fromStdString(error.message()));
    return {};
}

} // namespace output_folder
