// SPDX-License-Identifier: MIT
// The review at 1,000 photos: a shown window with four layers, its list made of the
// mate-backgrounds JPEGs over and over (links, so each is its own entry), and "Review…" opened.
// Reports the time until the names are in, until the first screen's pictures are in, until
// every photo is checked (its warnings known), the GUI thread's longest gap between the turns
// of its event loop meanwhile, the time a jump to the middle of the grid takes to show its
// pictures, and the pictures held at the end.
#include "bench_window.h"
#include "engine/context.h"
#include "ui/review/review_dialog.h"
#include "ui/review/review_model.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QListView>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

// Runs the event loop until `done`, noting the longest time between two turns of it.
template <typename Done> double wait(Done done, double& longest_gap_ms, int limit_ms = 600000) {
    QElapsedTimer clock, turn;
    clock.start();
    turn.start();
    while (!done() && clock.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest_gap_ms = std::max(longest_gap_ms, turn.nsecsElapsed() / 1e6);
        turn.restart();
    }
    return clock.nsecsElapsed() / 1e6;
}

// The rows of the grid's view that have their picture.
bool view_filled(const ReviewDialog& d) {
    const QModelIndex top = d.grid->indexAt(QPoint(8, 8));
    if (!top.isValid()) return false;
    const QSize cell = d.grid->gridSize();
    const int columns = std::max(1, d.grid->viewport()->width() / cell.width());
    const int rows = std::max(1, d.grid->viewport()->height() / cell.height());
    const int last = std::min(d.model()->rowCount() - 1, top.row() + columns * rows - 1);
    for (int row = top.row(); row <= last; ++row)
        if (d.model()->cell(row).picture.isNull()) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const engine::Context context;
    if (!bench::photos_present()) return 2;
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    QStringList photos;
    for (QDirIterator it("/usr/share/backgrounds/mate", {"*.jpg"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        photos << it.next();
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString link = dir.filePath(QStringLiteral("p%1.jpg").arg(i, 5, 10, QChar('0')));
        QFile::link(photos[i % photos.size()], link);
        files << link;
    }
    MainWindow w;
    w.resize(1366, 800);
    w.show();
    bench::four_layers(w);
    // Yes to the question above 500 images.
    dialogs::seam().exec_box = [](QMessageBox&) { return int(QMessageBox::Yes); };
    w.images->add(files);
    double gap = 0;
    wait([&] { return w.images->records().size() == count && w.previews->is_settled(); }, gap);

    gap = 0;
    QElapsedTimer clock;
    clock.start();
    w.open_review();
    auto* dialog = w.findChild<ReviewDialog*>();
    const double opened = clock.nsecsElapsed() / 1e6;
    double first_screen = -1, named = -1;
    const double all = wait(
        [&] {
            if (first_screen < 0 && view_filled(*dialog)) first_screen = clock.nsecsElapsed() / 1e6;
            if (named < 0 && dialog->model()->cell(count - 1).named)
                named = clock.nsecsElapsed() / 1e6;
            return dialog->worker()->idle() && dialog->model()->checked() == count;
        },
        gap);
    std::printf("review of %d photos (%d distinct mate-backgrounds JPEGs), four layers\n", count,
                int(photos.size()));
    std::printf("  dialog open (GUI thread)        %8.1f ms\n", opened);
    std::printf("  names in                        %8.1f ms\n", named);
    std::printf("  first screen's pictures         %8.1f ms\n", first_screen);
    std::printf("  every photo checked             %8.1f ms  (%.1f ms a photo)\n", all, all / count);
    std::printf("  longest GUI-thread gap          %8.1f ms\n", gap);
    std::printf("  with warnings                   %8d\n", dialog->model()->warned());

    gap = 0;
    clock.restart();
    dialog->grid->verticalScrollBar()->setValue(dialog->grid->verticalScrollBar()->maximum() / 2);
    const double jump = wait([&] { return view_filled(*dialog); }, gap);
    std::printf("  jump to the middle, pictures in %8.1f ms  (longest gap %.1f ms)\n", jump, gap);
    std::printf("  pictures held                   %8d  (at most %d)\n", dialog->model()->pictures(),
                review::MAX_PICTURES);
    return 0;
}
