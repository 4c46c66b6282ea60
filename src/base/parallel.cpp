// SPDX-License-Identifier: MIT
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace parallel {
namespace {

// One call's ranges, claimed one at a time by the caller and by any worker that takes it up.
struct Job {
    const std::function<void(int, int)>* body = nullptr;
    int rows = 0, chunk = 0, chunks = 0;
    std::atomic<int> next{0};
    std::atomic<int> left{0};
    std::mutex mutex;
    std::condition_variable done;
    std::exception_ptr error;

    // Runs ranges until none is left to claim. A worker that comes late claims nothing and never
    // touches the body, which may be gone by then.
    void help() {
        for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1)) {
            try {
                (*body)(c * chunk, std::min(rows, (c + 1) * chunk));
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!error) error = std::current_exception();
            }
            if (left.fetch_sub(1) == 1) {
                const std::lock_guard lock(mutex);
                done.notify_all();
            }
        }
    }
};

// Set on the pool's workers and on a caller while it runs ranges: a nested call runs inline, so
// a body never waits for a worker that is waiting for it.
thread_local bool inside = false;

class Pool {
public:
    ~Pool() { stop(); }

    void start(int threads) {
        const std::lock_guard lock(_mutex);
        if (_started) throw std::logic_error("the pixel loop pool was started twice");
        _started = true;
        for (int i = 1; i < threads; ++i)
            _workers.emplace_back([this] { work(); });
        _size = static_cast<int>(_workers.size()) + 1;
    }

    void stop() {
        {
            const std::lock_guard lock(_mutex);
            _stopping = true;
            _size = 1;
        }
        _wake.notify_all();
        for (std::thread& t : _workers)
            t.join();
        _workers.clear();
    }

    int size() const { return _size.load(std::memory_order_relaxed); }

    void post(const std::shared_ptr<Job>& job, int helpers) {
        {
            const std::lock_guard lock(_mutex);
            for (int i = 0; i < helpers; ++i)
                _queue.push_back(job);
        }
        _wake.notify_all();
    }

private:
    void work() {
        inside = true;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
                if (_stopping) return;
                job = std::move(_queue.front());
                _queue.pop_front();
            }
            job->help();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::shared_ptr<Job>> _queue;
    std::vector<std::thread> _workers;
    std::atomic<int> _size{1};
    bool _started = false;
    bool _stopping = false;
};

Pool pool;

} // namespace

void start_pool(int threads) {
    pool.start(threads);
}

void stop_pool() {
    pool.stop();
}

void for_rows(int rows, long long work_per_row, const std::function<void(int, int)>& body) {
    // Below this much work per thread, handing a range over costs more than it saves.
    constexpr long long MIN_WORK = 200'000;
    const long long total = static_cast<long long>(rows) * std::max(1LL, work_per_row);
    const int threads = inside ? 1
                               : static_cast<int>(std::clamp<long long>(
                                     total / MIN_WORK, 1, std::min(pool.size(), rows)));
    if (threads <= 1) {
        if (rows > 0) body(0, rows);
        return;
    }
    const auto job = std::make_shared<Job>();
    job->body = &body;
    job->rows = rows;
    job->chunk = (rows + threads - 1) / threads;
    job->chunks = (rows + job->chunk - 1) / job->chunk;
    job->left = job->chunks;
    pool.post(job, job->chunks - 1);
    inside = true;
    job->help();
    inside = false;
    std::unique_lock lock(job->mutex);
    job->done.wait(lock, [&] { return job->left.load() == 0; });
    if (job->error) std::rethrow_exception(job->error);
}

} // namespace parallel
