// SPDX-License-Identifier: MIT
// Output names taken by the jobs of one batch run, and the run's own inputs.
#pragma once

#include "base/file_id.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

// Shared by the pool threads of a run so that two jobs never settle on the same output file and
// no job writes over a file the run reads. Both go by what is on disk, not by spelling: the
// inputs by file identity from the start, so another path to an input (a "..", a symbolic link,
// a hard link) is caught too; claimed names by their folder's identity and their name.
class NameClaims {
public:
    explicit NameClaims(const QStringList& inputs = {});

    // Runs `pick(claimed)` under the lock, where claimed(path) tells whether another job holds
    // path or path is one of the inputs, and claims the path it returns. Deciding and claiming
    // are one step.
    template <typename Pick> std::optional<QString> claim_with(Pick pick) {
        std::lock_guard lock(_mutex);
        const auto claimed = [this](const QString& path) {
            return _claimed.contains(_key(path)) || _is_input(path);
        };
        std::optional<QString> path = pick(claimed);
        if (path) _claimed.insert(_key(*path));
        return path;
    }

    // Gives back the name of a job that wrote nothing, so a later job may use it.
    void release(const QString& path) {
        std::lock_guard lock(_mutex);
        _claimed.remove(_key(path));
    }

private:
    static file_id::EntryKey _key(const QString& path);
    bool _is_input(const QString& path) const;

    std::mutex _mutex;
    QSet<file_id::EntryKey> _claimed;
    QSet<file_id::FileId> _inputs;
};
