// SPDX-License-Identifier: MIT
// Output names taken by the jobs of one batch run, and the run's own inputs.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

// Shared by the pool threads of a run so that two jobs never settle on the same output file and
// no job writes over a file the run reads. The inputs count as claimed from the start, by
// canonical path, so another spelling of an input (a "..", a link to it) is caught too.
class NameClaims {
public:
    explicit NameClaims(const QStringList& inputs = {});

    // Runs `pick(claimed)` under the lock, where claimed(path) tells whether another job holds
    // path or path is one of the inputs, and claims the path it returns. Deciding and claiming
    // are one step.
    template <typename Pick> std::optional<QString> claim_with(Pick pick) {
        std::lock_guard lock(_mutex);
        const auto claimed = [this](const QString& path) {
            return _claimed.contains(path) || _is_input(path);
        };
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
    bool _is_input(const QString& path) const;

    std::mutex _mutex;
    QSet<QString> _claimed;
    QSet<QString> _inputs; // canonical paths
};
