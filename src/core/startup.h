// SPDX-License-Identifier: MIT
// Start-up helpers that need no widgets.
#pragma once

#include <QString>
#include <QStringList>

namespace startup {

// The program's resource folder (the executable's folder) joined with `name`.
QString resource_path(const QString& name);

// Paths for the image list from command-line arguments: arguments naming nothing on disk are
// dropped; a folder contributes all its entries (files and sub-folders, one level) ordered by
// name in plain code-point order, a file itself. A folder that cannot be listed contributes
// nothing.
QStringList expand_command_line(const QStringList& args);

} // namespace startup
