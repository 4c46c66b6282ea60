// SPDX-License-Identifier: MIT
#include "ui/image_list/file_prober.h"

#include "base/thread_priority.h"
#include "preview/photo_tokens.h"

#include <QElapsedTimer>
#include <QMutexLocker>

namespace {

// Results go out at least this often, so the first cards fill in while thousands still wait.
constexpr qint64 BATCH_MS = 40;

} // namespace

FileProber::FileProber(QObject* parent) : QObject(parent) {
    _pool.setMaxThreadCount(1);
}

FileProber::~FileProber() {
    _closing = true;
    drop_waiting();
    _pool.waitForDone();
}

void FileProber::probe(const QStringList& paths) {
    _queue(paths, false);
}

void FileProber::probe_dates(const QStringList& paths) {
    _queue(paths, true);
}

void FileProber::_queue(const QStringList& paths, bool date) {
    if (paths.isEmpty()) return;
    QMutexLocker lock(&_mutex);
    _waiting.push_back({paths, date});
    if (_busy) return;
    _busy = true;
    _pool.start([this] { _run(); });
}

void FileProber::drop_waiting() {
    QMutexLocker lock(&_mutex);
    _waiting.clear();
}

void FileProber::_run() {
    thread_priority::give_way();
    QList<Result> batch;
    QList<Dated> dates;
    QElapsedTimer since;
    since.start();
    const auto send = [&] {
        // Delivered on the GUI thread; the destructor waits for this task, so `this` outlives
        // the call, and a posted call still pending goes with the object.
        if (!batch.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, out = std::move(batch)] { emit sig_probed(out); },
                Qt::QueuedConnection);
        if (!dates.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, out = std::move(dates)] { emit sig_dated(out); },
                Qt::QueuedConnection);
        batch.clear();
        dates.clear();
        since.restart();
    };
    for (;;) {
        QString path;
        bool date = false;
        {
            QMutexLocker lock(&_mutex);
            if (_waiting.empty() || _closing) {
                send(); // under the lock: a new task starts only after this batch is out
                _busy = false;
                return;
            }
            Job& job = _waiting.front();
            path = job.paths[job.next++];
            date = job.date;
            if (job.next == job.paths.size()) _waiting.pop_front();
        }
        if (date)
            dates.append({path, photo_tokens::taken_at(path)});
        else
            batch.append({path, preview_engine::probe(path)});
        if (since.elapsed() >= BATCH_MS) send();
    }
}
