// SPDX-License-Identifier: MIT
// An unbounded first-in-first-out queue shared between threads, with a timed wait.
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>
#include <deque>
#include <optional>

template <typename T> class BlockingQueue {
public:
    void push(T item) {
        QMutexLocker lock(&_mutex);
        _items.push_back(std::move(item));
        _ready.wakeOne();
    }

    // The oldest item, or nothing when none arrived within `timeout_ms` or wake_all() was called.
    std::optional<T> pop(int timeout_ms) {
        QMutexLocker lock(&_mutex);
        if (_items.empty()) _ready.wait(&_mutex, timeout_ms);
        if (_items.empty()) return std::nullopt;
        T item = std::move(_items.front());
        _items.pop_front();
        return item;
    }

    // Releases every waiting pop() at once.
    void wake_all() {
        QMutexLocker lock(&_mutex);
        _ready.wakeAll();
    }

private:
    QMutex _mutex;
    QWaitCondition _ready;
    std::deque<T> _items;
};
