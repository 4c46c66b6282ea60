// SPDX-License-Identifier: MIT
#include "testutil_window.h"

#include "ui/main_window.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>

namespace testutil {

bool settle(MainWindow& w, int limit_ms) {
    const QDeadlineTimer deadline(limit_ms);
    const auto done = [&] {
        return w._bases->idle() && w._base_wanted.isEmpty() && !w.preview->is_loading() &&
               std::all_of(w._records.begin(), w._records.end(),
                           [](const ImageRecord& r) { return r.probed; });
    };
    while (!deadline.hasExpired()) {
        // Twice: a result posted just before the loader fell idle is delivered by the first.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done()) {
            QCoreApplication::processEvents();
            if (done()) return true;
        }
        QThread::msleep(2);
    }
    return false;
}

} // namespace testutil
