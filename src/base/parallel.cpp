// SPDX-License-Identifier: MIT
#include "base/parallel.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace parallel {

void for_rows(int rows, long long work_per_row, const std::function<void(int, int)>& body) {
    // Below this much work per thread, starting a thread costs more than it saves.
    constexpr long long MIN_WORK = 200'000;
    const long long total = static_cast<long long>(rows) * std::max(1LL, work_per_row);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int threads =
        static_cast<int>(std::clamp<long long>(total / MIN_WORK, 1, std::min(cores, rows)));
    if (threads <= 1) {
        if (rows > 0) body(0, rows);
        return;
    }
    std::vector<std::thread> pool;
    const int chunk = (rows + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        const int first = t * chunk, last = std::min(rows, first + chunk);
        if (first < last) pool.emplace_back(body, first, last);
    }
    body(0, std::min(rows, chunk));
    for (std::thread& t : pool)
        t.join();
}

} // namespace parallel
