// SPDX-License-Identifier: MIT
// Fluency of canvas gestures in the real window (offscreen) on a 5640 x 3172 photo with four
// layers: the cost of one mouse move during a drag, a corner resize and a rotation, the press
// that starts a gesture, and the release up to the new full render. The link wraps the preview
// engine's entry points, so the engine calls of each phase are counted, not guessed.
#include "bench_window.h"
#include "engine/context.h"
#include "preview/preview_engine.h"
#include "ui/preview_widget.h"
#include "ui/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <array>
#include <atomic>
#include <cmath>
#include <ctime>
#include <functional>

using namespace bench;
using preview_engine::Picture;

// Counting wrappers installed with the linker's --wrap; CMakeLists.txt defines the three symbol
// names (RENDER_SYM, BLOCK_SYM, BASE_SYM) for both.

namespace {
// The base loads on the window's loader thread, the renders on the GUI thread.
std::atomic<int> engine_calls = 0;
std::atomic<double> engine_ms = 0.0; // wall time inside the engine's entry points

struct EngineCall {
    QElapsedTimer t;
    EngineCall() {
        ++engine_calls;
        t.start();
    }
    ~EngineCall() { engine_ms += t.nsecsElapsed() / 1e6; }
};
int paints = 0; // paint events the canvas received
} // namespace

Picture real_render(const Picture&, const OverlayParams&, double, std::optional<OverlayKind>,
                    GeometryMap*) __asm__("__real_" RENDER_SYM);
Picture wrap_render(const Picture&, const OverlayParams&, double, std::optional<OverlayKind>,
                    GeometryMap*) __asm__("__wrap_" RENDER_SYM);
std::optional<Picture> real_block(OverlayKind, const LayerParams&, QSize,
                                  double) __asm__("__real_" BLOCK_SYM);
std::optional<Picture> wrap_block(OverlayKind, const LayerParams&, QSize,
                                  double) __asm__("__wrap_" BLOCK_SYM);
preview_engine::Base real_base(const QString&, int) __asm__("__real_" BASE_SYM);
preview_engine::Base wrap_base(const QString&, int) __asm__("__wrap_" BASE_SYM);

Picture wrap_render(const Picture& base, const OverlayParams& params, double scale,
                    std::optional<OverlayKind> skip, GeometryMap* geometry) {
    const EngineCall counted;
    return real_render(base, params, scale, skip, geometry);
}
std::optional<Picture> wrap_block(OverlayKind kind, const LayerParams& params, QSize size,
                                  double scale) {
    const EngineCall counted;
    return real_block(kind, params, size, scale);
}
preview_engine::Base wrap_base(const QString& path, int max_side) {
    const EngineCall counted;
    return real_base(path, max_side);
}

namespace {

constexpr int MOVES = 40; // mouse moves per gesture

double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall and processor time per step: on a shared machine the processor time is the steadier one.
struct Phase {
    std::vector<double> ms;
    std::vector<double> cpu;
    int calls = 0;
    double in_engine = 0.0;
    int painted = 0;
    void add(const std::function<void()>& step) {
        const int calls_before = engine_calls;
        const double engine_before = engine_ms;
        const int paints_before = paints;
        const double cpu_before = cpu_ms();
        QElapsedTimer t;
        t.start();
        step();
        ms.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(cpu_ms() - cpu_before);
        calls += engine_calls - calls_before;
        in_engine += engine_ms - engine_before;
        painted += paints - paints_before;
    }
};

struct PaintCounter : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// With the button held, as in a real drag: a move without it ends the gesture (a lost release).
void send_move(QWidget& w, QPointF at) {
    QMouseEvent ev(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
    QApplication::sendEvent(&w, &ev);
}

// Widget pixels of the text watermark's frame, as the canvas draws it.
canvas::FrameCorners text_frame(const PreviewWidget& p) {
    const canvas::Fit f = p._fit();
    return PreviewWidget::_frame_corners(*p._geom_of(OverlayKind::TextWatermark), f.s, f.ox, f.oy);
}

// One gesture: a press at `from`, MOVES moves along `path` (t in (0, 1]) and the release at the
// path's end; each step includes the repaint the canvas asks for, as the user would see it.
void gesture(PreviewWidget& p, QPointF from, const std::function<QPointF(double)>& path,
             Phase& press, Phase& move, Phase& release) {
    press.add([&] {
        QTest::mousePress(&p, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        QApplication::processEvents();
    });
    for (int i = 1; i <= MOVES; ++i)
        move.add([&] {
            send_move(p, path(double(i) / MOVES));
            QApplication::processEvents();
        });
    release.add([&] {
        QTest::mouseRelease(&p, Qt::LeftButton, Qt::NoModifier, path(1.0).toPoint());
        QApplication::processEvents();
    });
}

void report(const char* what, const Phase& ph, const char* target) {
    const double n = std::max<std::size_t>(1, ph.ms.size());
    std::printf("%-31s median %6.2f ms (CPU %6.2f)  max %6.2f ms  %zu steps: engine calls %d "
                "(%.2f ms per step), paints %d  [%s]\n",
                what, median(ph.ms), median(ph.cpu),
                ph.ms.empty() ? 0.0 : *std::max_element(ph.ms.begin(), ph.ms.end()), ph.ms.size(),
                ph.calls, ph.in_engine / n, ph.painted, target);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply_theme(app); // styled as the program is: the style sheet costs time in every widget
    const engine::Context context;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (!photos_present()) return 2;

    MainWindow w;
    open_window(w, {LARGE});
    QElapsedTimer wait;
    wait.start();
    while ((!w.previews->last_geometry().count(OverlayKind::TextWatermark) || w.previews->is_pending()) &&
           wait.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!w.previews->last_geometry().count(OverlayKind::TextWatermark)) {
        std::fprintf(stderr, "no preview of %s\n", qPrintable(LARGE));
        return 1;
    }
    PreviewWidget& p = *w.preview;
    PaintCounter counter;
    p.installEventFilter(&counter);
    std::printf("layers placed: %zu, preview %dx%d\n", w.previews->last_geometry().size(), p._pixmap.width(),
                p._pixmap.height());

    Phase press, release, drag, resize, rotate;
    for (int r = 0; r < rounds; ++r) {
        // Drag out and back, so the layer stays where it was.
        const QPointF c = text_frame(p).center;
        gesture(
            p, c, [&](double t) { return c + QPointF(-120, -80) * std::sin(M_PI * t); }, press,
            drag, release);
        // The bottom-right corner out to 1.3 times the distance and back.
        const canvas::FrameCorners fc = text_frame(p);
        const QPointF corner = fc.corners[2];
        gesture(
            p, corner,
            [&](double t) {
                return fc.center + (1.0 + 0.3 * std::sin(M_PI * t)) * (corner - fc.center);
            },
            press, resize, release);
        // The handle swept 60 degrees clockwise around the centre and back.
        const QPointF rc = text_frame(p).center;
        const QPointF handle =
            PreviewWidget::_rot_handle(rc, *p._geom_of(OverlayKind::TextWatermark));
        const double r0 = std::hypot(handle.x() - rc.x(), handle.y() - rc.y());
        gesture(
            p, handle,
            [&](double t) {
                const double a = M_PI / 3 * std::sin(M_PI * t);
                return rc + r0 * QPointF(std::sin(a), -std::cos(a));
            },
            press, rotate, release);
        QApplication::processEvents();
    }
    report("mouse move, drag", drag, "target median <= 2 ms, no engine call");
    report("mouse move, corner resize", resize, "target median <= 2 ms, no engine call");
    report("mouse move, rotation", rotate, "target median <= 2 ms, no engine call");
    report("gesture start (press)", press, "target <= 40 ms");
    report("release to the new full render", release, "target <= 20 ms");
    return 0;
}
