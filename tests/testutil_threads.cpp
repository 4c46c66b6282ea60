// SPDX-License-Identifier: MIT
#include "testutil_threads.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <sys/resource.h>

namespace testutil {

std::vector<ThreadSeen> threads_named(const QString& name) {
    std::vector<ThreadSeen> out;
    // Each directory under /proc/self/task is one thread of this process, named by its thread id.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& entry : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(entry + QStringLiteral("/comm")));
        // comm holds the thread's name and a newline, hence the trim; a thread that exits between
        // the listing and the open is skipped.
        if (!comm.open(QIODevice::ReadOnly) || QString::fromUtf8(comm.readAll()).trimmed() != name)
            continue;
        QFile stat(tasks.filePath(entry + QStringLiteral("/schedstat")));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        ThreadSeen t;
        t.tid = entry.toInt();
        // The first field of schedstat is the time spent on a processor, in nanoseconds.
        t.ran_ns = QString::fromUtf8(stat.readAll()).section(' ', 0, 0).toLongLong();
        // On Linux, PRIO_PROCESS with a thread id gives that thread's own nice value.
        t.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(t.tid));
        out.push_back(t);
    }
    return out;
}

std::vector<ThreadSeen> idle_threads_named(const QString& name) {
    const auto same = [](const std::vector<ThreadSeen>& a, const std::vector<ThreadSeen>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const ThreadSeen& x, const ThreadSeen& y) {
                              return x.tid == y.tid && x.ran_ns == y.ran_ns;
                          });
    };
    std::vector<ThreadSeen> seen = threads_named(name);
    // Polls every 50 ms, at most 40 times (about 2 s), until two snapshots in a row list the same
    // threads with the same run times; if that never happens, the last snapshot is returned.
    for (int tries = 0; tries < 40; ++tries) {
        QThread::msleep(50);
        std::vector<ThreadSeen> again = threads_named(name);
        if (same(seen, again)) break;
        seen = std::move(again);
    }
    return seen;
}

} // namespace testutil
