// SPDX-License-Identifier: MIT
#include "model/output_options.h"

namespace tasks {

QString lower_ext(const QFileInfo& info) {
    const QString name = info.fileName();
    qsizetype first = 0;
    while (first < name.size() && name[first] == u'.')
        ++first;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > first ? name.mid(dot).toLower() : QString();
}

bool has_supported_ext(const QString& path) {
    return SUPPORTED_INPUT_EXT.contains(lower_ext(QFileInfo(path)));
}

} // namespace tasks
