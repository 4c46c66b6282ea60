// SPDX-License-Identifier: MIT
#include "base/thread_priority.h"

#include <QThread>
#include <atomic>

#include <cstdlib>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace thread_priority {
namespace {

// Relaxed order is enough here: the flag carries no other data with it.
std::atomic<bool> workers_lowered{false};

#ifdef Q_OS_LINUX
void lower(pid_t tid) {
    // On Linux a thread id given with PRIO_PROCESS changes that one thread. Failures are ignored
    // and leave the priority as it was.
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 10);
    const sched_param param{};
    // SCHED_BATCH takes priority 0, hence the zeroed parameter.
    sched_setscheduler(tid, SCHED_BATCH, &param);
}
#endif

} // namespace

void give_way() {
#ifdef Q_OS_LINUX
    lower(gettid());
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

void give_way_threads_named(const char* name) {
#ifdef Q_OS_LINUX
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return;
    while (const dirent* entry = readdir(tasks)) {
        // "." and ".." read as 0 and are skipped.
        const pid_t tid = static_cast<pid_t>(std::atol(entry->d_name));
        if (tid <= 0) continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        // getline drops the newline that ends the name in comm.
        if (std::getline(comm, line) && line == name) lower(tid);
    }
    closedir(tasks);
#else
    (void)name; // elsewhere the pools' threads keep their priority
#endif
}

void set_workers_give_way(bool on) {
    workers_lowered.store(on, std::memory_order_relaxed);
}

bool workers_give_way() {
    return workers_lowered.load(std::memory_order_relaxed);
}

} // namespace thread_priority
