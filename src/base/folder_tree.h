// SPDX-License-Identifier: MIT
// A folder listed with its subfolders, for "Include subfolders" and --recursive.
#pragma once

#include "base/file_names.h"

#include <QString>
#include <functional>
#include <vector>

namespace folder_tree {

struct Listed {
    QString path;      // the listed folder joined with `subfolder` and the file's name
    QString subfolder; // relative to the listed folder, '/' between names; empty at its top
};

// The files under `root` whose names `wanted` accepts. Folder by folder in code-point order of
// the names: a folder's own files first, then each subfolder, depth first; folders reached
// through symbolic links come after the real tree, in the order they were met. Skipped: names
// that start with a dot (hidden files and folders), the folder `skip` when it lies in the tree
// (compared by identity, links followed), and every folder reached a second time (a symbolic
// link that loops, or a link to a folder of the tree): each folder is listed once, under its
// own name where it has one in the tree. A folder that cannot be read contributes nothing.
// Names that are not valid UTF-8 come in `spelling`: under the exact one such files and folders
// are listed as any other; under the readable one such a file is kept (it fails by name where it
// is used) and such a folder cannot be entered.
std::vector<Listed> list(const QString& root, const std::function<bool(const QString&)>& wanted,
                         const QString& skip = {},
                         file_names::Spelling spelling = file_names::Spelling::Readable);

} // namespace folder_tree
