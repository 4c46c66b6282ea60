// SPDX-License-Identifier: MIT
#include "base/folder_tree.h"

#include "base/code_points.h"
#include "base/file_id.h"
#include "base/file_names.h"

#include <QSet>
#include <algorithm>
#include <sys/stat.h>

namespace folder_tree {
namespace {

// By the path's bytes: Qt's file classes cannot reach an exact spelling.
bool is_link(const QString& path) {
    struct stat st {};
    return ::lstat(file_names::encode(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QString joined(const QString& dir, const QString& name) {
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

// State of one listing. `entered` holds the identity of every folder already read, which cuts
// loops. `wanted` is held by reference, so a Walk must not outlive list()'s argument.
struct Walk {
    const std::function<bool(const QString&)>& wanted;
    std::optional<file_id::FileId> skip;
    file_names::Spelling spelling;
    QSet<file_id::FileId> entered;
    std::vector<Listed> out;
    std::vector<Listed> links; // folders met as symbolic links: entered after the real tree

    void folder(const QString& dir, const QString& subfolder) {
        const std::optional<file_id::FileId> id = file_id::of(dir);
        // A folder whose identity cannot be read is skipped, as is one entered before.
        if (!id || entered.contains(*id)) return;
        entered.insert(*id);
        QStringList names = file_names::entries(dir, spelling);
        // Sorting before the split puts both files and folders in code-point order.
        std::sort(names.begin(), names.end(), code_point_less);
        QStringList folders;
        for (const QString& name : names) {
            if (name.startsWith(u'.')) continue;
            const QString path = joined(dir, name);
            // kind() follows links, so a link to a folder is queued as a folder and a link to a
            // file is offered to `wanted`.
            if (file_names::kind(path) == file_names::Kind::Folder)
                folders << name;
            else if (wanted(name))
                out.push_back({path, subfolder});
        }
        for (const QString& name : folders) {
            const QString path = joined(dir, name);
            if (skip && file_id::of(path) == skip) continue;
            const QString below = subfolder.isEmpty() ? name : subfolder + u'/' + name;
            // Linked folders wait in `links`, so that a folder reached both ways is entered first
            // under its own name.
            if (is_link(path))
                links.push_back({path, below});
            else
                folder(path, below);
        }
    }
};

} // namespace

std::vector<Listed> list(const QString& root, const std::function<bool(const QString&)>& wanted,
                         const QString& skip, file_names::Spelling spelling) {
    // An empty or missing `skip` leaves the optional empty, and nothing is skipped.
    Walk walk{wanted, skip.isEmpty() ? std::nullopt : file_id::of(skip), spelling, {}, {}, {}};
    walk.folder(root, {});
    // A folder that is in the tree under its own name is listed there, not under a link's.
    for (size_t i = 0; i < walk.links.size(); ++i) {
        const Listed link = walk.links[i];
        walk.folder(link.path, link.subfolder);
    }
    return std::move(walk.out);
}

} // namespace folder_tree
