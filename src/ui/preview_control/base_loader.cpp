// SPDX-License-Identifier: MIT
#include "ui/preview_control/base_loader.h"

#include <exception>

BaseLoader::BaseLoader(int max_side, QObject* parent, Maker make)
    : QObject(parent), _make(make ? std::move(make) : [max_side](const QString& path) {
          return preview_engine::load_base_sized(path, max_side);
      }) {
    // A single thread makes at most one base at a time, which is what lets a newer request replace
    // a waiting one.
    _pool.setMaxThreadCount(1);
}

BaseLoader::~BaseLoader() {
    // Set first so a running _run loop stops at its next check instead of taking queued work;
    // waitForDone then blocks until that task returns.
    _closing = true;
    drop_waiting();
    _pool.waitForDone();
}

void BaseLoader::request(const QString& path) {
    const std::lock_guard lock(_mutex);
    _wanted = path;
    // Once requested, the path is not made a second time as a prefetch.
    _prefetch.removeAll(path);
    _start_locked();
}

void BaseLoader::prefetch(const QStringList& paths) {
    const std::lock_guard lock(_mutex);
    _prefetch = paths;
    if (!paths.isEmpty()) _start_locked();
}

void BaseLoader::drop_waiting() {
    const std::lock_guard lock(_mutex);
    _wanted.reset();
    _prefetch.clear();
}

bool BaseLoader::idle() {
    const std::lock_guard lock(_mutex);
    return !_busy;
}

void BaseLoader::_start_locked() {
    if (_busy) return; // the running task takes the newest request when it is done
    _busy = true;
    _pool.start([this] { _run(); });
}

void BaseLoader::_run() {
    for (;;) {
        Result result;
        {
            const std::lock_guard lock(_mutex);
            // _busy is cleared under the same lock as the emptiness check, so a request arriving
            // afterwards sees _busy false and starts a new task rather than being lost.
            if (_closing || (!_wanted && _prefetch.isEmpty())) {
                _busy = false;
                return;
            }
            // A request always goes before prefetches; the exchange empties _wanted, so a newer
            // request can take its place.
            result.path = _wanted ? *std::exchange(_wanted, std::nullopt) : _prefetch.takeFirst();
        }
        result.stamp = file_id::stamp(result.path);
        // The decode runs outside the lock, so request() and prefetch() on the GUI thread never
        // wait for it.
        try {
            result.base = _make(result.path);
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        }
        {
            const std::lock_guard lock(_mutex);
            _made.push_back(std::move(result));
        }
        // Delivered on the GUI thread; the destructor waits for this task, and a posted call
        // still pending goes with the object.
        QMetaObject::invokeMethod(this, "_deliver", Qt::QueuedConnection);
    }
}

void BaseLoader::_deliver() {
    std::deque<Result> made;
    {
        const std::lock_guard lock(_mutex);
        // Swapping under the lock and emitting outside it means a receiver may call request()
        // without deadlocking on the non-recursive mutex.
        made.swap(_made);
    }
    for (const Result& result : made)
        emit sig_loaded(result);
}
