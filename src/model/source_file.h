// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// One file of a run and the folder it was found in, relative to the folder the user listed
// ('/' between names; empty for a file named on its own or at the listed folder's top). With
// "keep folder structure" its output goes to that folder under the output folder.
struct SourceFile {
    QString path;
    QString subfolder;
};

namespace source_file {

// Files named on their own: no subfolder.
inline std::vector<SourceFile> loose(const QStringList& paths) {
    std::vector<SourceFile> out;
    out.reserve(size_t(paths.size()));
    for (const QString& p : paths)
        out.push_back({p, {}});
    return out;
}

inline QStringList paths(const std::vector<SourceFile>& files) {
    QStringList out;
    out.reserve(qsizetype(files.size()));
    for (const SourceFile& f : files)
        out << f.path;
    return out;
}

} // namespace source_file
