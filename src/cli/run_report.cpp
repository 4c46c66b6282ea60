// SPDX-License-Identifier: MIT
#include "cli/run_report.h"

#include "app/i18n.h"
#include "app/run_log.h"
#include "app/run_progress.h"
#include "batch/batch_worker.h"
#include "cli/cli_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace cli {
namespace {

// Ctrl+C, a scheduler's or a pod's SIGTERM, a closed terminal's SIGHUP: the run is cancelled.
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_stop_signal = 0;

// A second signal ends the program at once; files being written then vanish with it.
void handle_stop(int sig) {
    g_stop_signal = sig;
    for (const int s : STOP_SIGNALS)
        std::signal(s, SIG_DFL);
}

void _print_line(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void _print_line(const QString& text) {
    _print_line(text.toUtf8());
}

void _print_event(QJsonObject event) {
    _print_line(QJsonDocument(event).toJson(QJsonDocument::Compact));
}

// A one-line bar on stderr, only when stderr is a terminal; log lines are printed above it.
class ProgressBar {
public:
    ProgressBar() : _tty(::isatty(STDERR_FILENO) == 1) { _clock.start(); }
    void show(int done, int total, const QString& name) {
        if (!_tty || total <= 0) return;
        constexpr int WIDTH = 30;
        constexpr int NAME_WIDTH = 32; // the line must not wrap on a narrow terminal
        const int filled = WIDTH * done / total;
        const QString shown =
            name.size() <= NAME_WIDTH
                ? name
                : name.left(NAME_WIDTH / 2 - 1) + QStringLiteral("…") + name.right(NAME_WIDTH / 2);
        const QByteArray status =
            run_progress::status(shown, run_progress::estimate(done, total, _clock.elapsed()))
                .toUtf8();
        std::fprintf(stderr, "\r\033[K[%s%s] %d/%d  %s", QByteArray(filled, '#').constData(),
                     QByteArray(WIDTH - filled, '.').constData(), done, total, status.constData());
        std::fflush(stderr);
    }
    void clear() {
        if (_tty) std::fputs("\r\033[K", stderr);
    }

private:
    const bool _tty;
    QElapsedTimer _clock;
};

QJsonObject _file_event(const JobOutcome& outcome) {
    QJsonObject event{{"event", "file"}, {"seq", outcome.seq}, {"source", outcome.source}};
    switch (outcome.status) {
    case JobStatus::Failed:
        event["status"] = "failed";
        event["reason"] = outcome.detail;
        break;
    case JobStatus::Skipped:
        event["status"] = "skipped";
        event["reason"] = "name exists";
        break;
    default:
        event["status"] = "done";
        event["target"] = outcome.target;
    }
    return event;
}

} // namespace

int run_and_report(BatchWorker& worker, bool events, const QJsonObject& start) {
    ProgressBar bar;
    RunSummary summary;
    QEventLoop loop;
    QObject::connect(&worker, &BatchWorker::sig_outcome, &loop, [&](const JobOutcome& outcome) {
        worker.received();
        bar.clear();
        if (events) return _print_event(_file_event(outcome));
        _print_line(run_log::line(outcome));
    });
    QObject::connect(&worker, &BatchWorker::sig_progress, &loop,
                     [&](int done, int all, const QString& name) { bar.show(done, all, name); });
    QObject::connect(&worker, &BatchWorker::sig_finished, &loop, [&](const RunSummary& s) {
        worker.received();
        summary = s;
        loop.quit();
    });
    g_stop_signal = 0;
    for (const int s : STOP_SIGNALS)
        std::signal(s, handle_stop);
    QTimer interrupt_check;
    QObject::connect(&interrupt_check, &QTimer::timeout, &loop, [&] {
        if (g_stop_signal) worker.cancel();
    });
    interrupt_check.start(100);
    if (events) {
        QJsonObject event = start;
        event["event"] = "start";
        _print_event(event);
    }
    worker.start();
    loop.exec();
    worker.wait();
    for (const int s : STOP_SIGNALS)
        std::signal(s, SIG_DFL);
    bar.clear();

    if (events) {
        if (!summary.run_error.isEmpty())
            _print_event({{"event", "error"}, {"reason", summary.run_error}});
        _print_event({{"event", "finish"},
                      {"total", summary.total},
                      {"success", summary.written},
                      {"skipped", summary.skipped},
                      {"failed", summary.failed},
                      {"cancelled", g_stop_signal != 0},
                      {"not_processed", summary.cancelled}});
    } else {
        _print_line(run_log::headline(summary));
        for (const QString& line : run_log::counts(summary) + run_log::failures(summary))
            _print_line(line);
    }
    if (g_stop_signal) return exit_stopped(g_stop_signal);
    return summary.failed == 0 && summary.run_error.isEmpty() ? EXIT_OK : EXIT_FAILED;
}

} // namespace cli
