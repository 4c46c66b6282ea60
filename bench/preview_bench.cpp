// SPDX-License-Identifier: MIT
// The live preview and the strip as a user feels them, measured through the window itself
// (offscreen): how long the GUI thread is blocked when a large photo is selected or hundreds of
// paths are added, the time from a selection to the painted preview, the refresh on a cached
// base and how fast the strip fills with thumbnails. A 1 ms ticker on the GUI thread measures
// its longest blocked time. Wall clock is the figure of record; processor time is reported
// beside it where it says something, and always says whose.
#include "bench_window.h"
#include "engine/context.h"
#include "imageio/vips_include.h"
#include "preview/preview_engine.h"
#include "base/thread_priority.h"
#include "ui/output/output_settings_box.h"
#include "ui/preview_widget.h"
#include "ui/run/run_controller.h"
#include "ui/theme.h"
#include "ui/thumb_strip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace bench;

namespace {

bool all_met = true;

const char* verdict(bool met) {
    all_met = all_met && met;
    return met ? "met" : "MISSED";
}

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Times every event the GUI thread handles: the most processor time the thread itself spent in
// one (what our code costs per answer, whatever the scheduler adds). With PREVIEW_BENCH_SLOW=MS,
// each event that took MS of wall clock or more is logged to stderr with its receiver and that
// processor time: what a long answer was spent on, and how much of it the thread ran.
class EventClock : public QApplication {
public:
    EventClock(int& argc, char** argv) : QApplication(argc, argv) {
        _log_ms = qEnvironmentVariableIntValue("PREVIEW_BENCH_SLOW");
    }
    void reset() { _longest_cpu_ms = 0; }
    double longest_cpu_ms() const { return _longest_cpu_ms; }
    bool notify(QObject* receiver, QEvent* event) override {
        if (_depth > 0) return QApplication::notify(receiver, event);
        ++_depth;
        QElapsedTimer wall;
        wall.start();
        const double cpu = thread_cpu_ms();
        const QEvent::Type type = event->type();
        const char* name = receiver ? receiver->metaObject()->className() : "-";
        const QObject* parent = receiver ? receiver->parent() : nullptr;
        const char* in = parent ? parent->metaObject()->className() : "-";
        const bool result = QApplication::notify(receiver, event);
        const double ms = wall.nsecsElapsed() / 1e6;
        const double used = thread_cpu_ms() - cpu;
        --_depth;
        _longest_cpu_ms = std::max(_longest_cpu_ms, used);
        if (_log_ms > 0 && ms >= _log_ms)
            std::fprintf(stderr, "slow event %d to %s in %s: %.1f ms wall, %.1f ms cpu\n",
                         int(type), name, in, ms, used);
        return result;
    }

private:
    int _log_ms = 0;
    int _depth = 0;
    double _longest_cpu_ms = 0;
};

EventClock* event_clock() {
    return static_cast<EventClock*>(QCoreApplication::instance());
}

double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The longest time the GUI thread went without turning its event loop while `run` spins it,
// and the longest processor time it spent between two turns: on a loaded machine the wall
// figure carries the time the thread waited for a core, the processor figure does not.
class StallProbe {
public:
    StallProbe() {
        _ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_ticker, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        _clock.start();
        _last = 0;
        _longest = 0;
        _last_cpu = thread_cpu_ms();
        _longest_cpu = 0;
        _ticker.start(1);
    }
    void tick() {
        const double now = _clock.nsecsElapsed() / 1e6;
        const double cpu = thread_cpu_ms();
        _longest = std::max(_longest, now - _last);
        _longest_cpu = std::max(_longest_cpu, cpu - _last_cpu);
        _last = now;
        _last_cpu = cpu;
    }
    double stop() {
        tick();
        _ticker.stop();
        return _longest;
    }
    double longest_cpu() const { return _longest_cpu; }

private:
    QTimer _ticker;
    QElapsedTimer _clock;
    double _last = 0, _longest = 0, _last_cpu = 0, _longest_cpu = 0;
};

// Runs the event loop until `done` or `limit_ms`; false on the limit. It sleeps between events
// and looks every 2 ms, so the benchmark takes no core from the workers it measures.
bool spin_until(const std::function<bool()>& done, int limit_ms) {
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done() || t.elapsed() > limit_ms) loop.quit();
    });
    look.start(2);
    if (!done()) loop.exec();
    return done();
}

// Paint events of the canvas after its picture changed.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(PreviewWidget* canvas) : _canvas(canvas) {
        canvas->installEventFilter(this);
    }
    void arm() {
        _key = _canvas->_pixmap.cacheKey();
        _painted = false;
    }
    bool painted() const { return _painted; }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && _canvas->_pixmap.cacheKey() != _key) _painted = true;
        return false;
    }

private:
    PreviewWidget* _canvas;
    qint64 _key = 0;
    bool _painted = false;
};

// Set once the window has painted itself: it has appeared.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) { window->installEventFilter(this); }
    bool done = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) done = true;
        return false;
    }
};

struct Selection {
    double stall_ms = 0;
    double to_paint_ms = 0; // after the debounce
};

// Selects `path` as a click on its card does and waits for the painted preview.
Selection select(MainWindow& w, PaintWatch& watch, const QString& path) {
    StallProbe stall;
    stall.start();
    watch.arm();
    QElapsedTimer t;
    t.start();
    w.strip->set_selected(path);
    w.images->user_selected();
    spin_until([&] { return watch.painted(); }, 20'000);
    const double total = t.nsecsElapsed() / 1e6;
    return {stall.stop(), total - w.previews->debounce_timer()->interval()};
}

// Lets the window finish what it does in the background (prefetch, thumbnails).
void settle(int ms) {
    spin_until([] { return false; }, ms);
}

struct Photos {
    QString progressive, webp, baseline, medium_progressive;
};

// Copies of the bench photos in the formats the table names.
Photos make_photos(const QTemporaryDir& dir) {
    Photos p{dir.filePath("large_progressive.jpg"), dir.filePath("large_4096.webp"),
             dir.filePath("large_baseline.jpg"), dir.filePath("medium_progressive.jpg")};
    const vips::VImage large = vips::VImage::new_from_file(LARGE.toUtf8().constData());
    large.jpegsave(p.progressive.toUtf8().constData(),
                   vips::VImage::option()->set("Q", 90)->set("interlace", true));
    large.jpegsave(p.baseline.toUtf8().constData(), vips::VImage::option()->set("Q", 90));
    large.resize(4096.0 / large.width())
        .webpsave(p.webp.toUtf8().constData(), vips::VImage::option()->set("Q", 85));
    vips::VImage::new_from_file(MEDIUM.toUtf8().constData())
        .jpegsave(p.medium_progressive.toUtf8().constData(),
                  vips::VImage::option()->set("Q", 90)->set("interlace", true));
    return p;
}

// `count` distinct names (links) for `sources`, in turn.
QStringList links(const QTemporaryDir& dir, const QString& prefix, const QStringList& sources,
                  int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const QString p =
            dir.filePath(QStringLiteral("%1%2.jpg").arg(prefix).arg(i, 5, 10, QChar('0')));
        QFile::link(sources[i % sources.size()], p);
        out << p;
    }
    return out;
}

// The question above 500 images answered Yes (open_window resets the dialogs).
void answer_yes() {
    dialogs::seam().exec_box = [](QMessageBox&) { return int(QMessageBox::Yes); };
}

double adding_stall(MainWindow& w, const QStringList& paths, int watch_ms) {
    answer_yes();
    StallProbe stall;
    stall.start();
    w.images->add(paths);
    settle(watch_ms);
    return stall.stop();
}

// Resident and peak resident memory of this process, in MiB.
std::pair<double, double> memory_mib() {
    std::ifstream status("/proc/self/status");
    double rss = 0, peak = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::stod(line.substr(6)) / 1024;
        if (line.rfind("VmHWM:", 0) == 0) peak = std::stod(line.substr(6)) / 1024;
    }
    return {rss, peak};
}

// Processes that keep `n` cores busy while they live, as other programs on the machine do.
class BusyLoops {
public:
    explicit BusyLoops(int n) {
        for (int i = 0; i < n; ++i) {
            const pid_t pid = fork();
            if (pid == 0)
                for (volatile unsigned long spin = 0;; spin = spin + 1) {
                }
            if (pid > 0) _pids.push_back(pid);
        }
    }
    ~BusyLoops() {
        for (const pid_t pid : _pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> _pids;
};

struct RunWatch {
    double idle_ms = 0; // the window idle beside the loops, before the run: the scheduler's part
    double longest_ms = 0;
    double own_cpu_ms = 0; // the GUI thread's own processor time in its longest handler
    double run_s = 0;
    bool ran = false;
};

// A run of `files` with four layers started from the window, while a photo of the list is
// selected every 500 ms, as a user clicking through the strip does; `busy` loops beside it.
RunWatch run_while_clicking(const QTemporaryDir& dir, const QStringList& files, int busy) {
    MainWindow w;
    open_window(w, files);
    w.output->edt_outdir->setText(dir.filePath(QStringLiteral("out_busy%1").arg(busy)));
    PaintWatch watch(w.preview);
    watch.arm();
    spin_until([&] { return watch.painted(); }, 20'000);
    settle(1500);
    answer_yes();
    const std::optional<BusyLoops> loops(busy > 0 ? std::optional<BusyLoops>(std::in_place, busy)
                                                  : std::nullopt);
    RunWatch result;
    StallProbe stall;
    stall.start();
    settle(5000);
    result.idle_ms = stall.stop();
    stall.start();
    event_clock()->reset();
    QElapsedTimer run, click;
    run.start();
    click.start();
    w.btn_start->click();
    result.ran = w.run->is_running();
    int next = 1;
    spin_until(
        [&] {
            if (click.elapsed() >= 500) {
                click.restart();
                w.strip->set_selected(files[next++ % files.size()]);
                w.images->user_selected();
            }
            return !w.run->is_running();
        },
        600'000);
    result.longest_ms = stall.stop();
    result.own_cpu_ms = event_clock()->longest_cpu_ms();
    result.run_s = run.nsecsElapsed() / 1e9;
    w.close();
    return result;
}

void row(const char* what, double value, const char* unit, double target) {
    std::printf("  %-66s %8.1f %-7s (target <= %g: %s)\n", what, value, unit, target,
                verdict(value <= target));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    EventClock app(argc, argv);
    theme::apply_theme(app); // styled as the program is: the style sheet costs time in every widget
    // The window's background threads give way to the GUI thread, as the program's main sets.
    thread_priority::set_workers_give_way(true);
    const engine::Context context;
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as it comes
    int rounds = 5;
    QSet<QString> parts;
    for (int i = 1; i < argc; ++i) {
        if (const int n = atoi(argv[i]); n > 0)
            rounds = n;
        else
            parts << QString::fromUtf8(argv[i]);
    }
    const QSet<QString> known = {"select", "refresh", "add", "thumbs", "busy", "scale"};
    if (!known.contains(parts)) {
        std::fprintf(stderr, "usage: preview_bench [ROUNDS] [select refresh add thumbs busy scale]\n");
        return 2;
    }
    const auto wanted = [&](const char* part) { return parts.isEmpty() || parts.contains(part); };
    if (!photos_present()) return 2;

    QTemporaryDir dir;
    const Photos photos = make_photos(dir);
    std::printf("preview_bench, %d rounds; wall clock unless said otherwise\n", rounds);

    // Selections: each round lists fresh names, so nothing is cached or prefetched.
    std::vector<double> prog_stall, webp_stall, base_paint, ahead_paint;
    for (int r = 0; wanted("select") && r < rounds; ++r) {
        MainWindow w;
        const QString tag = QStringLiteral("r%1_").arg(r);
        const QStringList names =
            links(dir, tag,
                  {MEDIUM, photos.progressive, photos.webp, photos.baseline, photos.baseline}, 5);
        open_window(w, names);
        w.previews->debounce_timer()->setTimerType(Qt::PreciseTimer);
        PaintWatch watch(w.preview);
        watch.arm();
        spin_until([&] { return watch.painted(); }, 20'000);
        settle(1500); // the strip's thumbnails and any prefetch
        prog_stall.push_back(select(w, watch, names[1]).stall_ms);
        settle(1500);
        webp_stall.push_back(select(w, watch, names[2]).stall_ms);
        settle(1500);
        base_paint.push_back(select(w, watch, names[3]).to_paint_ms);
        settle(2000); // time to prepare the neighbours
        ahead_paint.push_back(select(w, watch, names[4]).to_paint_ms);
        w.close();
    }
    if (wanted("select")) {
        std::printf("selecting a photo (median of %d)\n", rounds);
        row("GUI thread blocked, uncached 5640x3172 progressive JPEG selected",
            median(prog_stall), "ms", 50);
        row("GUI thread blocked, uncached 4096 px WEBP selected", median(webp_stall), "ms", 50);
        row("selection to painted preview after the debounce, 5640 baseline JPEG",
            median(base_paint), "ms", 150);
        row("selection to painted preview after the debounce, prepared ahead",
            median(ahead_paint), "ms", 30);
    }

    // Refresh on a cached base, four layers: from the timer's slot to the repainted canvas.
    if (wanted("refresh")) {
        MainWindow w;
        open_window(w, {LARGE, MEDIUM});
        PaintWatch watch(w.preview);
        spin_until([&] { return !w.previews->last_geometry().empty(); }, 20'000);
        w.previews->debounce_timer()->stop();
        std::vector<double> cached;
        for (int i = 0; i < rounds * 10; ++i) {
            QElapsedTimer t;
            t.start();
            w.previews->refresh();
            w.preview->repaint();
            cached.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("refreshing (median of %d)\n", rounds * 10);
        row("refresh on a cached base, four layers", median(cached), "ms", 8);
        std::printf("    layers placed: %zu\n", w.previews->last_geometry().size());
        w.close();
    }

    // Adding paths to a shown window, with two photos listed; the stall is watched for 4 s
    // while probes, cards and thumbnails come in.
    if (wanted("add")) std::printf("adding paths (longest GUI-thread stall, watched for 4 s)\n");
    for (const int count : {500, 5000}) {
        if (!wanted("add")) break;
        MainWindow w;
        open_window(w, {LARGE, MEDIUM});
        // The first preview is painted before: its render is not the addition's.
        PaintWatch watch(w.preview);
        watch.arm();
        spin_until([&] { return watch.painted(); }, 20'000);
        settle(1500);
        const QStringList paths =
            links(dir, QStringLiteral("add%1_").arg(count), {LARGE, MEDIUM}, count);
        const double stall = adding_stall(w, paths, 4000);
        char what[96];
        std::snprintf(what, sizeof what, "adding %d paths (list and strip)", count);
        row(what, stall, "ms", 30);
        w.close();
    }
    if (wanted("add")) {
        // At launch, as the program's main does: the window is made (behind the splash) and
        // shown, and once it has appeared the command line's 500 paths are added.
        const QStringList launch_paths = links(dir, "launch_", {LARGE, MEDIUM}, 500);
        MainWindow w;
        w.resize(1366, 800);
        answer_yes();
        FirstPaint appeared(&w);
        w.show();
        spin_until([&] { return appeared.done; }, 20'000);
        StallProbe stall;
        stall.start();
        w.images->add(launch_paths, ImageList::Listing::Read);
        settle(4000);
        row("at launch: window shown, 500 paths added", stall.stop(), "ms", 30);
        w.close();
    }

    // Thumbnails: 16 JPEGs (3840 and 5640 px, half progressive) handed to the strip.
    if (wanted("thumbs")) {
        MainWindow w;
        w.resize(1366, 800);
        w.show();
        settle(300);
        const QStringList paths = links(
            dir, "thumbs_", {MEDIUM, photos.progressive, LARGE, photos.medium_progressive}, 16);
        auto* loader = w.strip->findChild<ThumbLoader*>();
        int arrived = 0;
        QObject::connect(loader, &ThumbLoader::thumb_ready, [&] { ++arrived; });
        const double cpu = process_cpu_ms();
        QElapsedTimer t;
        t.start();
        w.images->add(paths);
        spin_until([&] { return arrived >= 16; }, 120'000);
        const double wall_s = t.nsecsElapsed() / 1e9;
        const double cpu_s = (process_cpu_ms() - cpu) / 1e3;
        std::printf("thumbnails\n");
        const double rate = arrived / wall_s;
        std::printf("  %-66s %8.1f %-7s (target >= 8: %s)\n",
                    "strip filled, 16 JPEGs of 3840 and 5640 px, half progressive", rate, "files/s",
                    verdict(rate >= 8));
        std::printf("    %d thumbnails in %.2f s wall clock, %.2f s processor time of the whole "
                    "process (preview of the first photo included)\n",
                    arrived, wall_s, cpu_s);
        w.close();
    }
    // A run from the window while a user clicks through large photos: the GUI thread's longest
    // answer, on a quiet machine and with two busy loops beside it (target: one frame).
    if (wanted("busy")) {
        const QStringList files =
            links(dir, "busy_", {photos.progressive, photos.baseline, LARGE, MEDIUM}, 12);
        std::printf("a run of 12 large photos with four layers, a photo selected every 500 ms\n");
        for (const int busy : {0, 2}) {
            const RunWatch r = run_while_clicking(dir, files, busy);
            if (!r.ran) {
                std::printf("  the run did not start\n");
                all_met = false;
                continue;
            }
            char what[96];
            std::snprintf(what, sizeof what, "GUI thread's longest answer during the run, %s",
                          busy ? "two busy loops beside it" : "quiet machine");
            row(what, r.longest_ms, "ms", 16);
            std::printf("    the run took %.1f s of wall clock; the GUI thread's longest handler "
                        "ran %.1f ms itself; the idle window beside the same loops, no run: "
                        "%.1f ms longest answer\n",
                        r.run_s, r.own_cpu_ms, r.idle_ms);
        }
    }

    // 100,000 photos: added, sorted by name, the strip dragged to its end in 200 steps (as a
    // scroll bar's drag moves it), paged through from start to end, the last photo selected.
    // The GUI thread's longest answer in each step and the memory they take.
    if (wanted("scale")) {
        constexpr int COUNT = 100'000;
        const QStringList paths = links(dir, "scale_", {LARGE, MEDIUM}, COUNT);
        MainWindow w;
        open_window(w, {});
        settle(500);
        const double rss_before = memory_mib().first;
        std::printf("100,000 photos in the window (GUI thread's longest answer, resident memory)\n");
        double longest = 0, longest_cpu = 0;
        const auto phase = [&](const char* what, const std::function<void()>& act) {
            StallProbe stall;
            stall.start();
            QElapsedTimer t;
            t.start();
            act();
            const double ms = stall.stop();
            longest = std::max(longest, ms);
            longest_cpu = std::max(longest_cpu, stall.longest_cpu());
            std::printf("    %-34s %7.1f ms longest (%6.1f ms processor), %6.1f s, %7.1f MiB "
                        "resident\n",
                        what, ms, stall.longest_cpu(), t.nsecsElapsed() / 1e9, memory_mib().first);
        };
        answer_yes();
        phase("adding, until listed and probed", [&] {
            w.images->add(paths);
            spin_until([&] { return w.images->records().size() >= COUNT; }, 600'000);
            spin_until([&] { return w.images->records().back().probed; }, 600'000);
        });
        phase("sorting by name", [&] {
            w.images->set_sort_order(ImageList::SortOrder::Name);
            settle(500);
        });
        phase("dragging the strip to its end", [&] {
            QScrollBar* bar = w.strip->scroll->horizontalScrollBar();
            for (int step = 1; step <= 200; ++step) {
                bar->setValue(int(qint64(bar->maximum()) * step / 200));
                settle(10);
            }
            settle(1000);
        });
        // Page by page from the start to the end, events handled by hand between pages as a
        // nested loop does: Qt then runs no deferred deletion, so whatever the strip leaves to
        // one piles up.
        phase("paging through all photos", [&] {
            QScrollBar* bar = w.strip->scroll->horizontalScrollBar();
            bar->setValue(0);
            settle(200);
            while (bar->value() < bar->maximum()) {
                bar->setValue(bar->value() + bar->pageStep());
                QElapsedTimer page;
                page.start();
                while (page.elapsed() < 5)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            settle(1000);
        });
        const double paged_peak = memory_mib().second;
        phase("selecting the last photo", [&] {
            w.strip->set_selected(w.images->records().back().path);
            w.images->user_selected();
            settle(2000);
        });
        const auto [rss, peak] = memory_mib();
        row("GUI thread's longest answer: add, sort, drag, page, select", longest, "ms", 16);
        std::printf("    its longest processor time between two turns: %.1f ms\n", longest_cpu);
        row("peak resident memory, paged through all photos", paged_peak, "MiB", 400);
        row("peak resident memory of the process", peak, "MiB", 400);
        std::printf("    %.0f bytes per listed photo (resident after, less before)\n",
                    (rss - rss_before) * 1024 * 1024 / COUNT);
        w.close();
    }
    return all_met ? 0 : 1;
}
