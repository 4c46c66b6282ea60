// SPDX-License-Identifier: MIT
// Speed of the live preview, measured through the window itself (offscreen): a refresh on a
// cached base from the timer's timeout to the canvas repaint, the first preview of a new large
// JPEG with its decoding, and the GUI thread's longest stall while 500 paths are added.
#include "bench_window.h"
#include "engine/context.h"
#include "preview/preview_engine.h"
#include "ui/preview_widget.h"
#include "ui/thumb_strip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

using namespace bench;

namespace {

// Time from the timer's timeout (its slot, called as it would be) to a painted canvas.
double refresh_ms(MainWindow& w) {
    QElapsedTimer t;
    t.start();
    w.refresh_preview();
    w.preview->repaint();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const engine::Context context;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    if (!photos_present()) return 2;

    MainWindow w;
    open_window(w, {LARGE, MEDIUM});
    QApplication::processEvents();
    w._preview_timer->stop();

    // First preview of a photo whose base is not cached yet, decoding included.
    std::vector<double> first;
    for (int i = 0; i < rounds; ++i) {
        w._preview_cache.clear();
        first.push_back(refresh_ms(w));
    }
    std::printf("first preview of 5640x3172 JPEG (decode, render, repaint): median %.1f ms, "
                "min %.1f ms (target <= 200)\n",
                median(first), *std::min_element(first.begin(), first.end()));
    std::printf("layers placed: %zu\n", w._last_geometry.size());

    std::vector<double> cached;
    for (int i = 0; i < rounds * 5; ++i)
        cached.push_back(refresh_ms(w));
    std::printf("refresh on a cached base, four layers: median %.1f ms, min %.1f ms "
                "(target <= 15)\n",
                median(cached), *std::min_element(cached.begin(), cached.end()));

    // 500 distinct paths (links to the two photos); a 1 ms ticker measures the GUI thread's
    // longest gap while they are added and the strip's thumbnails arrive.
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 500; ++i) {
        const QString p = dir.filePath(QStringLiteral("p%1.jpg").arg(i, 3, 10, QChar('0')));
        QFile::link(i % 2 ? LARGE : MEDIUM, p);
        paths << p;
    }
    // Two photos stay listed, so no preview is due; the question box is answered Yes.
    dialogs::seam().exec_box = [](QMessageBox&) { return int(QMessageBox::Yes); };
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0, add_ms = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start(1);
    QTimer::singleShot(20, [&] {
        QElapsedTimer t;
        t.start();
        w._add_files(paths);
        add_ms = t.elapsed();
    });
    QTimer::singleShot(4000, &app, &QApplication::quit);
    QApplication::exec();
    std::printf("adding 500 paths: _add_files %lld ms, longest GUI stall over 4 s %lld ms "
                "(target < 100)\n",
                add_ms, longest);
    return 0;
}
