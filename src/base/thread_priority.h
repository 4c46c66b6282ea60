// SPDX-License-Identifier: MIT
// Background threads give way to the window's GUI thread, so that a batch, thumbnails and probes
// on a busy machine do not make the window late to answer. The command line leaves it off: its
// workers are all it runs, and a lower priority would only lose time to other programs.
#pragma once

namespace thread_priority {

// Lowers the calling thread: nice 10 and SCHED_BATCH on Linux (no wake-up preemption of the
// GUI thread), where Qt's priorities do not apply to ordinary threads. Threads it starts from
// then on inherit it, libvips' workers among them.
void give_way();

// Lowers, as give_way does, every thread of this process whose name is `name`: threads of a
// library's shared pool keep the priority of whichever thread started them, and any caller may
// reuse them, so a batch that gives way lowers them again before each job.
void give_way_threads_named(const char* name);

// The window turns this on before a run starts; a batch's workers, shared with the command line,
// then give way. The pixel loop pool keeps the normal priority: the GUI thread's own renders
// wait for its helpers, which a busy machine would starve at a lower one.
void set_workers_give_way(bool on);
bool workers_give_way();

} // namespace thread_priority
