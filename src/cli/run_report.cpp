// SPDX-License-Identifier: MIT
#include "cli/run_report.h"

#include "app/i18n.h"
#include "app/run_log.h"
#include "app/run_progress.h"
#include "base/file_names.h"
#include "batch/batch_worker.h"
#include "cli/cli_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace cli {
namespace {

// Ctrl+C, a scheduler's or a pod's SIGTERM, a closed terminal's SIGHUP: the run is cancelled.
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Written by handle_stop and read by the 100 ms timer and at the end of run_and_report; zero means
// no stop signal has arrived.
volatile std::sig_atomic_t g_stop_signal = 0;

// A second signal ends the program at once; files being written then vanish with it.
void handle_stop(int sig) {
    // The handlers are reset to the default action, so a second stop signal terminates the process
    // instead of being stored.
    g_stop_signal = sig;
    for (const int s : STOP_SIGNALS)
        std::signal(s, SIG_DFL);
}

// Standard output, where the log or the events go. A report that cannot be written (a full
// disk, a closed file) is remembered with the system's reason, and the caller stops the run: its
// outcome could not be known.
class Output {
public:
    void line(const QByteArray& bytes) {
        // Once a write has failed, later lines are dropped, and the first reason stays as the one
        // reported.
        if (!_error.isEmpty()) return;
        errno = 0;
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fputc('\n', stdout);
        // errno is cleared before the write so the stored reason belongs to it; EIO stands in when
        // no call set errno.
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            _error = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
    }
    void line(const QString& text) { line(text.toUtf8()); }
    void event(const QJsonObject& event) {
        line(QJsonDocument(event).toJson(QJsonDocument::Compact));
    }
    const QString& error() const { return _error; }

private:
    QString _error;
};

// A one-line bar on stderr, only when stderr is a terminal; log lines are printed above it.
class ProgressBar {
public:
    // Whether stderr is a terminal is checked once; when it is not, show and clear do nothing.
    ProgressBar() : _tty(::isatty(STDERR_FILENO) == 1) { _clock.start(); }
    void show(int done, int total, const QString& name) {
        if (!_tty || total <= 0) return;
        constexpr int WIDTH = 30;
        constexpr int NAME_WIDTH = 32; // the line must not wrap on a narrow terminal
        // Example: done 7 of total 20 fills 30 × 7 / 20 = 10 cells with '#' and leaves 20 '.'.
        const int filled = WIDTH * done / total;
        // A long name keeps its 15 first and 16 last characters around an ellipsis, 32 characters
        // in all.
        const QString shown =
            name.size() <= NAME_WIDTH
                ? name
                : name.left(NAME_WIDTH / 2 - 1) + QStringLiteral("…") + name.right(NAME_WIDTH / 2);
        const QByteArray status =
            run_progress::status(shown, run_progress::estimate(done, total, _clock.elapsed()))
                .toUtf8();
        // "\r\033[K" returns to the start of the line and clears it, so each call redraws the bar
        // in place.
        std::fprintf(stderr, "\r\033[K[%s%s] %d/%d  %s", QByteArray(filled, '#').constData(),
                     QByteArray(WIDTH - filled, '.').constData(), done, total, status.constData());
        std::fflush(stderr);
    }
    // Called before a log line is printed, so the line does not run into the bar.
    void clear() {
        if (_tty) std::fputs("\r\033[K", stderr);
    }

private:
    const bool _tty;
    QElapsedTimer _clock;
};

QJsonObject _file_event(const JobOutcome& outcome) {
    QJsonObject event{{"event", "file"}, {"source", file_names::shown(outcome.source)}};
    // seq 0 is left out of the event.
    if (outcome.seq > 0) event["seq"] = outcome.seq; // a missing path has no place in the run
    switch (outcome.status) {
    case JobStatus::Failed:
        event["status"] = "failed";
        event["reason"] = outcome.detail;
        break;
    case JobStatus::Skipped:
        event["status"] = "skipped";
        event["reason"] = "name exists";
        break;
    // Every status other than Failed and Skipped is reported as done, with its target.
    default:
        event["status"] = "done";
        event["target"] = file_names::shown(outcome.target);
    }
    return event;
}

QJsonObject _finish_event(const RunSummary& summary, bool cancelled, const QJsonObject& start) {
    QJsonArray failed_sources;
    for (const JobOutcome& outcome : summary.failures)
        failed_sources.append(file_names::shown(outcome.source));
    QJsonObject event{{"event", "finish"},
                      {"total", summary.total},
                      {"success", summary.written},
                      {"skipped", summary.skipped},
                      {"failed", summary.failed},
                      {"failed_sources", failed_sources},
                      {"cancelled", cancelled},
                      {"not_processed", summary.cancelled}};
    // Which shard ended how, when the finish records of many are read together.
    if (start.contains("shard")) event["shard"] = start["shard"];
    return event;
}

} // namespace

// A path that did not exist becomes a failed outcome with the Decode failure kind and the reason
// "not found", so it is counted and logged like a file that failed.
JobOutcome missing_path(const QString& path) {
    JobOutcome outcome;
    outcome.source = path;
    outcome.status = JobStatus::Failed;
    outcome.kind = FailureKind::Decode;
    outcome.detail = QStringLiteral("not found");
    return outcome;
}

int run_and_report(BatchWorker& worker, bool events, const QJsonObject& start,
                   const QList<JobOutcome>& failed_before) {
    ProgressBar bar;
    RunSummary summary;
    Output out;
    QEventLoop loop;
    const auto report = [&](const JobOutcome& outcome) {
        // In events mode each outcome is one compact JSON line; otherwise it is a log line from
        // run_log.
        if (events) return out.event(_file_event(outcome));
        out.line(run_log::line(outcome));
    };
    QObject::connect(&worker, &BatchWorker::sig_outcome, &loop, [&](const JobOutcome& outcome) {
        worker.received();
        bar.clear();
        report(outcome);
        // A report that could not be written cancels the run, since its outcome could not be
        // recorded.
        if (!out.error().isEmpty()) worker.cancel();
    });
    QObject::connect(&worker, &BatchWorker::sig_progress, &loop,
                     [&](int done, int all, const QString& name) { bar.show(done, all, name); });
    QObject::connect(&worker, &BatchWorker::sig_finished, &loop, [&](const RunSummary& s) {
        worker.received();
        summary = s;
        // The summary is stored before the loop quits; exec returns only after sig_finished.
        loop.quit();
    });
    // Reset before the handlers are installed, so a signal from an earlier run in the same process
    // does not cancel this one.
    g_stop_signal = 0;
    for (const int s : STOP_SIGNALS)
        std::signal(s, handle_stop);
    QTimer interrupt_check;
    QObject::connect(&interrupt_check, &QTimer::timeout, &loop, [&] {
        if (g_stop_signal) worker.cancel();
    });
    // The handler only records the signal; this timer turns it into worker.cancel() on the event
    // loop's thread within about 100 ms.
    interrupt_check.start(100);
    if (events) {
        QJsonObject event = start;
        event["event"] = "start";
        // The announced total includes the missing paths reported before the worker starts.
        event["total"] = event["total"].toInt() + int(failed_before.size());
        out.event(event);
    }
    // Paths found missing are reported first, ahead of any file the worker processes.
    for (const JobOutcome& outcome : failed_before)
        report(outcome);
    // If those reports already failed to write, the worker is cancelled before it starts.
    if (!out.error().isEmpty()) worker.cancel();
    worker.start();
    loop.exec();
    // The worker is waited on after the loop ends, before the signal handlers are reset and the
    // summary is used.
    worker.wait();
    for (const int s : STOP_SIGNALS)
        std::signal(s, SIG_DFL);
    bar.clear();

    // The missing paths are folded into the worker's summary: 10 files plus 2 missing give total
    // 12, with 2 more failures listed first.
    summary.total += int(failed_before.size());
    summary.failed += int(failed_before.size());
    summary.failures = failed_before + summary.failures;
    if (events) {
        if (!summary.run_error.isEmpty())
            out.event({{"event", "error"}, {"reason", summary.run_error}});
        // "cancelled" is true only for a stop signal; a run stopped because stdout failed is not
        // marked as cancelled here.
        out.event(_finish_event(summary, g_stop_signal != 0, start));
    } else {
        out.line(run_log::headline(summary));
        for (const QString& line : run_log::counts(summary) + run_log::failures(summary))
            out.line(line);
    }
    // A failed report outranks everything else: the exit code is EXIT_FAILED even after a stop
    // signal or a clean run.
    if (!out.error().isEmpty()) {
        std::fprintf(stderr, "tessarin-cli: cannot write the %s to standard output: %s\n",
                     events ? "events" : "log", qPrintable(out.error()));
        return EXIT_FAILED;
    }
    if (g_stop_signal) return exit_stopped(g_stop_signal);
    // EXIT_OK needs both no failed file and no run-level error.
    return summary.failed == 0 && summary.run_error.isEmpty() ? EXIT_OK : EXIT_FAILED;
}

} // namespace cli
