// SPDX-License-Identifier: MIT
#include "ui/image_list/file_prober.h"

#include "base/thread_priority.h"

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
    if (paths.isEmpty()) return;
    QMutexLocker lock(&_mutex);
    _waiting << paths;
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
    QElapsedTimer since;
    since.start();
    const auto send = [&] {
        if (batch.isEmpty()) return;
        // Delivered on the GUI thread; the destructor waits for this task, so `this` outlives
        // the call, and a posted call still pending goes with the object.
        QMetaObject::invokeMethod(
            this, [this, out = std::move(batch)] { emit sig_probed(out); }, Qt::QueuedConnection);
        batch.clear();
        since.restart();
    };
    for (;;) {
        QString path;
        {
            QMutexLocker lock(&_mutex);
            if (_waiting.isEmpty() || _closing) {
                send(); // under the lock: a new task starts only after this batch is out
                _busy = false;
                return;
            }
            path = _waiting.takeFirst();
        }
        batch.append({path, preview_engine::probe(path)});
        if (since.elapsed() >= BATCH_MS) send();
    }
}
