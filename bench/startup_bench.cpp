// SPDX-License-Identifier: MIT
// Start-up as felt: from exec to the main window's first painted frame, under a real X server
// (run through xvfb-run). The window is found by its _NET_WM_PID and size (the splash is
// smaller). Painted: the first time a row of pixels across the middle of the window differs
// from what it held when the window was mapped (Qt draws the whole frame in one flush). The
// window is also pinged with _NET_WM_PING, which Qt answers on the GUI thread.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <dirent.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double TARGET_MS = 300;
constexpr int MAIN_WINDOW_MIN_WIDTH = 600; // the splash is 480 px wide
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Launch {
    double mapped = 0, answered = 0, painted = 0, cpu = 0;
};

// Processor time of every thread of `pid` so far, from the scheduler's own account (ns).
double cpu_ms(pid_t pid) {
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            if (FILE* f = std::fopen((tasks + "/" + e->d_name + "/schedstat").c_str(), "r")) {
                unsigned long long ns = 0;
                if (std::fscanf(f, "%llu", &ns) == 1) total += double(ns) / 1e6;
                std::fclose(f);
            }
        }
        closedir(dir);
    }
    return total;
}

class Probe {
public:
    explicit Probe(Display* dpy) : _dpy(dpy), _root(DefaultRootWindow(dpy)) {
        _pid_atom = XInternAtom(dpy, "_NET_WM_PID", False);
        _protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
        _ping = XInternAtom(dpy, "_NET_WM_PING", False);
        // Qt answers with a mask of StructureNotify (and SubstructureRedirect, which a window manager holds).
        XSelectInput(dpy, _root, SubstructureNotifyMask | StructureNotifyMask);
    }

    std::optional<Launch> launch(char** argv, double timeout_ms) {
        const Clock::time_point t0 = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[0], argv);
            _exit(127);
        }
        Launch result;
        Window window = 0;
        std::vector<unsigned long> unpainted;
        while ((!result.answered || !result.painted) && ms_since(t0) < timeout_ms) {
            XEvent ev;
            if (!next_event(ev, window ? 1 : 20)) {
                if (int status = 0; waitpid(child, &status, WNOHANG) == child) return std::nullopt;
                if (window && !result.painted && middle_row(window) != unpainted) {
                    result.painted = ms_since(t0);
                    result.cpu = cpu_ms(child);
                }
                continue;
            }
            if (ev.type == MapNotify && !window && is_main_window(ev.xmap.window, child)) {
                window = ev.xmap.window;
                result.mapped = ms_since(t0);
                unpainted = middle_row(window);
                send_ping(window, 1);
            } else if (ev.type == ClientMessage && window && ev.xclient.message_type == _protocols &&
                       Atom(ev.xclient.data.l[0]) == _ping && Window(ev.xclient.data.l[2]) == window) {
                result.answered = ms_since(t0);
            }
        }
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        if (!result.answered || !result.painted) return std::nullopt;
        return result;
    }

private:
    std::vector<unsigned long> middle_row(Window w) {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(_dpy, w, &attrs)) return {};
        XImage* row = XGetImage(_dpy, w, 0, attrs.height / 2, unsigned(attrs.width), 1, AllPlanes,
                                ZPixmap);
        if (!row) return {};
        std::vector<unsigned long> pixels(size_t(attrs.width));
        for (int x = 0; x < attrs.width; ++x)
            pixels[size_t(x)] = XGetPixel(row, x, 0);
        XDestroyImage(row);
        return pixels;
    }

    bool next_event(XEvent& ev, int wait_ms) {
        if (!XPending(_dpy)) {
            pollfd fd{ConnectionNumber(_dpy), POLLIN, 0};
            if (poll(&fd, 1, wait_ms) <= 0 && !XPending(_dpy)) return false;
        }
        XNextEvent(_dpy, &ev);
        return true;
    }

    bool is_main_window(Window w, pid_t pid) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(_dpy, w, _pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) != Success ||
            !data)
            return false;
        const bool ours = items == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        XWindowAttributes attrs;
        return ours && XGetWindowAttributes(_dpy, w, &attrs) && attrs.width >= MAIN_WINDOW_MIN_WIDTH;
    }

    void send_ping(Window w, long stamp) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = _protocols;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(_ping);
        ev.xclient.data.l[1] = stamp;
        ev.xclient.data.l[2] = long(w);
        XSendEvent(_dpy, w, False, NoEventMask, &ev);
        XFlush(_dpy);
    }

    Display* _dpy;
    Window _root;
    Atom _pid_atom, _protocols, _ping;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--") != 0) runs = std::max(1, std::atoi(argv[arg++]));
    if (arg < argc && std::strcmp(argv[arg], "--") == 0) ++arg;
    std::vector<char*> command;
    if (arg < argc)
        command.assign(argv + arg, argv + argc);
    else
        command.push_back(const_cast<char*>(TESSARIN_APP));
    command.push_back(nullptr);

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no X display: run through xvfb-run\n");
        return 2;
    }
    // A settings folder of its own, so that no remembered session changes what starts.
    char config[] = "/tmp/startup_bench-XXXXXX";
    if (!mkdtemp(config)) return 2;
    setenv("XDG_CONFIG_HOME", config, 1);
    // The first launch fills the page cache and the font cache; it is not counted.
    Probe probe(dpy);
    std::vector<double> mapped, painted, cpu;
    for (int i = 0; i <= runs; ++i) {
        const std::optional<Launch> l = probe.launch(command.data(), 20'000);
        if (!l) {
            std::fprintf(stderr, "the window did not appear and answer within 20 s\n");
            return 1;
        }
        if (i == 0) continue;
        std::printf("launch %d: mapped %.0f ms, first answer %.0f ms, painted %.0f ms, "
                    "processor time by then %.0f ms\n",
                    i, l->mapped, l->answered, l->painted, l->cpu);
        mapped.push_back(l->mapped);
        painted.push_back(l->painted);
        cpu.push_back(l->cpu);
    }
    const double m = median(painted);
    std::printf("exec to the first painted frame, median of %d: %.0f ms (mapped at %.0f ms; "
                "processor time %.0f ms)   (target: at most %.0f ms)\n",
                runs, m, median(mapped), median(cpu), TARGET_MS);
    XCloseDisplay(dpy);
    std::system((std::string("rm -rf ") + config).c_str());
    return m <= TARGET_MS ? 0 : 1;
}
