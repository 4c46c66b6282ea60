// SPDX-License-Identifier: MIT
// Start-up helpers that need no widgets.
#pragma once

#include "base/file_names.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace startup {

// The program's resource folder joined with `name`; see resource_dir.
QString resource_path(const QString& name);

// The resource folder of a program whose executable lies in `exe_dir`: the folder
// `installed_relative` to it (the installed data folder, "../share/tessarin") when that exists,
// else `exe_dir` itself, which is where the build tree keeps the resources.
QString resource_dir(const QString& exe_dir, const QString& installed_relative);

// What `tessarin --help` (or -h) and `tessarin --version` print, or nullopt when the arguments
// start the window. After "--" every argument is a path, even one that looks like an option.
std::optional<QString> info_text(const QStringList& args);

// Paths for the image list from command-line arguments: arguments naming nothing on disk are
// dropped; a folder contributes all its entries (files and sub-folders, one level) ordered by
// name in plain code-point order, a file itself. A folder that cannot be listed contributes
// nothing. Entries whose names are not valid UTF-8 come in `spelling` (file_names).
// "--select FILE" (before any "--") names no path of the list; it is skipped here.
QStringList expand_command_line(const QStringList& args,
                                file_names::Spelling spelling = file_names::Spelling::Readable);

// The arguments that name paths: "--", "--select FILE" and "--subfolder N:DIR" (before any
// "--") left out.
QStringList path_arguments(const QStringList& args);

// From each "--subfolder N:DIR" (before any "--"): path argument N (from 0) was found in DIR
// under a folder added with its subfolders (ImageRecord::subfolder).
QHash<qsizetype, QString> subfolders_on_command_line(const QStringList& args);

// The arguments that start the window again with `paths` listed in this order, `selected` (when
// not empty) shown first and each path with the subfolder it had (`subfolders`, parallel to
// `paths`, or empty).
QStringList restart_arguments(const QStringList& paths, const QString& selected,
                              const QStringList& subfolders = {});

// The image to show first: the FILE of "--select FILE" before any "--"; empty without one.
QString selected_on_command_line(const QStringList& args);

} // namespace startup
