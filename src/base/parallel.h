// SPDX-License-Identifier: MIT
// Splits the rows of a pixel kernel over one pool of threads that the whole process shares, so
// that concurrent batch jobs share the cores while the preview alone gets them all.
#pragma once

#include <functional>

namespace parallel {

// Starts the shared pool: `threads` in all, the caller of for_rows counting as one. Once per
// process (the engine's context does it), before for_rows runs on more than one thread; a
// second start throws std::logic_error. Until then, and after stop_pool, for_rows runs on the
// calling thread.
void start_pool(int threads);
void stop_pool();

// Calls body(first, last) on disjoint row ranges covering [0, rows), on the calling thread and
// the pool's free workers; small jobs, and calls made from within a body, run on the calling
// thread alone. Returns when every range is done, rethrowing the first exception of a body.
void for_rows(int rows, long long work_per_row, const std::function<void(int, int)>& body);

} // namespace parallel
