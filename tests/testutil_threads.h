// SPDX-License-Identifier: MIT
// The threads of this process as the scheduler sees them (Linux).
#pragma once

#include <QString>
#include <vector>

namespace testutil {

struct ThreadSeen {
    int tid = 0;
    int nice = 0;
    long long ran_ns = 0; // processor time so far
};

// This process's threads named `name`.
std::vector<ThreadSeen> threads_named(const QString& name);
// The same, once none of them has run for a moment: a worker that just handed back its last
// task may still be winding down.
std::vector<ThreadSeen> idle_threads_named(const QString& name);

} // namespace testutil
