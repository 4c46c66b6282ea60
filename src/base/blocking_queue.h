// SPDX-License-Identifier: MIT
// An unbounded first-in-first-out queue shared between threads, with a timed wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

// Built on the standard mutex rather than QMutex: QWaitCondition unlocks and relocks a QMutex
// inside Qt's library, where ThreadSanitizer cannot follow it, so every use of the queue would
// be reported as a race.
template <typename T> class BlockingQueue {
public:
    void push(T item) {
        std::lock_guard lock(_mutex);
        _items.push_back(std::move(item));
        _ready.notify_one();
    }

    // The oldest item, or nothing when none arrived within `timeout_ms` or wake_all() was called.
    std::optional<T> pop(int timeout_ms) {
        std::unique_lock lock(_mutex);
        if (_items.empty()) _ready.wait_for(lock, std::chrono::milliseconds(timeout_ms));
        if (_items.empty()) return std::nullopt;
        T item = std::move(_items.front());
        _items.pop_front();
        return item;
    }

    // Releases every waiting pop() at once.
    void wake_all() {
        std::lock_guard lock(_mutex);
        _ready.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<T> _items;
};
