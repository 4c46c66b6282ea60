// SPDX-License-Identifier: MIT
#include "testutil_window.h"

#include "ui/image_list/image_list.h"
#include "ui/preview_control/preview_controller.h"
#include "ui/main_window.h"
#include "ui/preview_widget.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>

namespace testutil {

bool settle(MainWindow& w, int limit_ms) {
    const QDeadlineTimer deadline(limit_ms);
    // Done when the previews have settled, the canvas is not loading and every record is probed,
    // and also dated when the list is sorted by date.
    const auto done = [&] {
        const bool dates = w.images->sort_order() == ImageList::SortOrder::Date;
        return w.previews->is_settled() && !w.preview->is_loading() &&
               std::all_of(w.images->records().begin(), w.images->records().end(),
                           [&](const ImageRecord& r) { return r.probed && (r.dated || !dates); });
    };
    // Each pass spends up to 5 ms on events and sleeps 2 ms between checks; once the deadline
    // passes, the result is false.
    while (!deadline.hasExpired()) {
        // Twice: a result posted just before the loader fell idle is delivered by the first.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done()) {
            QCoreApplication::processEvents();
            // True only if the condition still holds after every pending event has been processed.
            if (done()) return true;
        }
        QThread::msleep(2);
    }
    return false;
}

} // namespace testutil
