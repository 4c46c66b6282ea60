// SPDX-License-Identifier: MIT
#include "base/folder_tree.h"

#include "base/code_points.h"
#include "base/file_id.h"
#include "base/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace folder_tree {
namespace {

struct Walk {
    const std::function<bool(const QString&)>& wanted;
    std::optional<file_id::FileId> skip;
    QSet<file_id::FileId> entered;
    std::vector<Listed> out;
    std::vector<Listed> links; // folders met as symbolic links: entered after the real tree

    void folder(const QString& dir, const QString& subfolder) {
        const std::optional<file_id::FileId> id = file_id::of(dir);
        if (!id || entered.contains(*id)) return;
        entered.insert(*id);
        QStringList names = file_names::entries(dir);
        std::sort(names.begin(), names.end(), code_point_less);
        const QDir here(dir);
        QStringList folders;
        for (const QString& name : names) {
            if (name.startsWith(u'.')) continue;
            const QString path = here.filePath(name);
            if (QFileInfo(path).isDir())
                folders << name;
            else if (wanted(name))
                out.push_back({path, subfolder});
        }
        for (const QString& name : folders) {
            const QString path = here.filePath(name);
            if (skip && file_id::of(path) == skip) continue;
            const QString below = subfolder.isEmpty() ? name : subfolder + u'/' + name;
            if (QFileInfo(path).isSymLink())
                links.push_back({path, below});
            else
                folder(path, below);
        }
    }
};

} // namespace

std::vector<Listed> list(const QString& root, const std::function<bool(const QString&)>& wanted,
                         const QString& skip) {
    Walk walk{wanted, skip.isEmpty() ? std::nullopt : file_id::of(skip), {}, {}, {}};
    walk.folder(root, {});
    // A folder that is in the tree under its own name is listed there, not under a link's.
    for (size_t i = 0; i < walk.links.size(); ++i) {
        const Listed link = walk.links[i];
        walk.folder(link.path, link.subfolder);
    }
    return std::move(walk.out);
}

} // namespace folder_tree
