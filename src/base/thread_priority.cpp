// SPDX-License-Identifier: MIT
#include "base/thread_priority.h"

#include <QThread>
#include <atomic>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace thread_priority {
namespace {

std::atomic<bool> workers_lowered{false};

} // namespace

void give_way() {
#ifdef Q_OS_LINUX
    const auto tid = static_cast<id_t>(gettid());
    setpriority(PRIO_PROCESS, tid, 10);
    const sched_param param{};
    sched_setscheduler(static_cast<pid_t>(tid), SCHED_BATCH, &param);
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

void set_workers_give_way(bool on) {
    workers_lowered.store(on, std::memory_order_relaxed);
}

bool workers_give_way() {
    return workers_lowered.load(std::memory_order_relaxed);
}

} // namespace thread_priority
