// SPDX-License-Identifier: MIT
// Output names taken by the jobs of one batch run.
#pragma once

#include <QSet>
#include <QString>
#include <mutex>
#include <optional>

// Shared by the pool threads of a run so that two jobs never settle on the same output file.
class NameClaims {
public:
    // Runs `pick(claimed)` under the lock, where claimed(path) tells whether another job holds
    // path, and claims the path it returns. Deciding and claiming are one step.
    template <typename Pick> std::optional<QString> claim_with(Pick pick) {
        std::lock_guard lock(_mutex);
        const auto claimed = [this](const QString& path) { return _claimed.contains(path); };
        std::optional<QString> path = pick(claimed);
        if (path) _claimed.insert(*path);
        return path;
    }

    // Gives back the name of a job that wrote nothing, so a later job may use it.
    void release(const QString& path) {
        std::lock_guard lock(_mutex);
        _claimed.remove(path);
    }

private:
    std::mutex _mutex;
    QSet<QString> _claimed;
};
