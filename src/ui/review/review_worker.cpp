// SPDX-License-Identifier: MIT
#include "ui/review/review_worker.h"

#include "preview/review_render.h"

#include <QMutexLocker>
#include <QThread>
#include <algorithm>

// Each row starts untaken. The pool gets the ideal thread count minus one, kept between 1 and 3: 8
// ideal threads give 3, 2 give 1, and 1 still gives 1.
ReviewWorker::ReviewWorker(Job job, QObject* parent)
    : QObject(parent), _job(std::move(job)), _taken(_job.files.size(), false) {
    // One core stays with the GUI thread.
    _pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
}

ReviewWorker::~ReviewWorker() {
    // Set before waiting so that each loop quits at its next take and the naming task's stop
    // callback returns true; renders already under way run to their end.
    _stop = true;
    _pool.waitForDone();
}

void ReviewWorker::start() {
    {
        QMutexLocker lock(&_mutex);
        // Set under the lock before the task is queued, so that the _spawn call below leaves it a
        // thread and idle() is false from the first moment.
        _naming = true;
    }
    _pool.start([this] {
        const std::vector<planned_names::Named> names =
            planned_names::name_all(_job.files, _job.opts, [this] { return _stop.load(); });
        // Delivered on the GUI thread; the destructor waits for this task, and a posted call
        // still pending goes with the object.
        QMetaObject::invokeMethod(
            this, [this, names] { emit sig_named(names); }, Qt::QueuedConnection);
        QMutexLocker lock(&_mutex);
        // Cleared only after the result is posted, so idle() stays false until the names are on
        // their way.
        _naming = false;
    });
    _spawn();
}

void ReviewWorker::focus(int first, int last) {
    {
        QMutexLocker lock(&_mutex);
        _first = first;
        _last = last;
    }
    _spawn();
}

void ReviewWorker::again(int row) {
    {
        QMutexLocker lock(&_mutex);
        // Rows outside the list are ignored.
        if (row < 0 || row >= int(_taken.size())) return;
        _taken[size_t(row)] = false;
        // Moving _next back lets the list-order scan in _take reach this row again.
        _next = std::min(_next, row);
    }
    _spawn();
}

bool ReviewWorker::idle() const {
    QMutexLocker lock(&_mutex);
    // Idle needs three things: no loop running, no naming in progress, and every row taken.
    return _loops == 0 && !_naming &&
           std::all_of(_taken.begin(), _taken.end(), [](bool t) { return t; });
}

int ReviewWorker::_take() {
    const int count = int(_taken.size());
    // Rows in view come first, clamped to the list. The default range (0, -1) is empty, so until
    // focus() is called only list order applies.
    for (int row = std::max(0, _first); row <= std::min(_last, count - 1); ++row)
        if (!_taken[size_t(row)]) {
            _taken[size_t(row)] = true;
            return row;
        }
    // _next only moves forward past taken rows; only again() moves it back.
    while (_next < count && _taken[size_t(_next)])
        ++_next;
    if (_next >= count) return -1;
    _taken[size_t(_next)] = true;
    return _next;
}

void ReviewWorker::_spawn() {
    QMutexLocker lock(&_mutex);
    // The naming task holds a thread while it runs; loops beyond the pool's room wait for one.
    const int wanted = std::max(1, _pool.maxThreadCount() - (_naming ? 1 : 0));
    // With every row taken no loop is started, so extra calls cost nothing.
    const bool waiting = !std::all_of(_taken.begin(), _taken.end(), [](bool t) { return t; });
    // _loops counts live loops and each _loop lowers it on exit. With 3 threads and naming under
    // way, wanted is 2, so at most two loops run beside the naming task.
    for (; waiting && _loops < wanted; ++_loops)
        _pool.start([this] { _loop(); });
}

void ReviewWorker::_loop() {
    for (;;) {
        int row;
        {
            QMutexLocker lock(&_mutex);
            // Taking a row and lowering _loops share one lock with _spawn, so a loop never exits
            // unseen while _spawn decides how many to start.
            row = _stop ? -1 : _take();
            if (row < 0) {
                --_loops;
                return;
            }
        }
        // Rendering runs outside the lock, so loops work on different rows at once.
        const review_render::Cell cell = review_render::render(
            _job.files[size_t(row)].path, _job.layers[size_t(row)], row + 1, _job.side);
        Rendered out;
        out.row = row;
        out.picture = cell.picture;
        out.unreadable = cell.unreadable;
        out.warnings = _warnings.of(
            {cell.unreadable, cell.error, !cell.off_photo.empty(), cell.layers});
        // out is copied into the call and delivered on the GUI thread.
        QMetaObject::invokeMethod(
            this, [this, out] { emit sig_rendered(out); }, Qt::QueuedConnection);
    }
}
