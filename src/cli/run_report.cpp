// SPDX-License-Identifier: MIT
#include "cli/run_report.h"

#include "app/i18n.h"
#include "batch/batch_worker.h"
#include "batch/tasks.h"
#include "cli/cli_support.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace cli {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// A second Ctrl+C ends the program at once.
void handle_sigint(int) {
    g_interrupted = 1;
    std::signal(SIGINT, SIG_DFL);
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
    ProgressBar() : _tty(::isatty(STDERR_FILENO) == 1) {}
    void show(int done, int total) {
        if (!_tty || total <= 0) return;
        constexpr int WIDTH = 30;
        const int filled = WIDTH * done / total;
        std::fprintf(stderr, "\r[%s%s] %d/%d", QByteArray(filled, '#').constData(),
                     QByteArray(WIDTH - filled, '.').constData(), done, total);
        std::fflush(stderr);
    }
    void clear() {
        if (_tty) std::fputs("\r\033[K", stderr);
    }

private:
    const bool _tty;
};

QJsonObject _file_event(int seq, const QString& source, bool ok, const QString& text) {
    QJsonObject event{{"event", "file"}, {"seq", seq}, {"source", source}};
    if (!ok) {
        event["status"] = "failed";
        event["reason"] = text.mid(source.size() + 4); // after "<source> :: "
    } else if (text.startsWith(tasks::SKIPPED_PREFIX)) {
        event["status"] = "skipped";
        event["reason"] = "name exists";
    } else {
        event["status"] = "done";
        event["target"] = text;
    }
    return event;
}

} // namespace

int run_and_report(BatchWorker& worker, bool events, const QJsonObject& start) {
    ProgressBar bar;
    int total = 0, success = 0, skipped = 0, failed = 0;
    QStringList errors;
    QEventLoop loop;
    QObject::connect(&worker, &BatchWorker::sig_result, &loop,
                     [&](int seq, const QString& source, bool ok, const QString& text) {
                         if (!ok) ++failed;
                         if (ok && text.startsWith(tasks::SKIPPED_PREFIX)) ++skipped;
                         if (!events) return;
                         bar.clear();
                         _print_event(_file_event(seq, source, ok, text));
                     });
    if (!events)
        QObject::connect(&worker, &BatchWorker::sig_log, &loop, [&](const QString& line) {
            bar.clear();
            _print_line(line);
        });
    QObject::connect(&worker, &BatchWorker::sig_progress, &loop,
                     [&](int done, int all) { bar.show(done, all); });
    QObject::connect(&worker, &BatchWorker::sig_finished, &loop,
                     [&](int t, int s, const QStringList& e) {
                         total = t, success = s, errors = e;
                         loop.quit();
                     });
    g_interrupted = 0;
    std::signal(SIGINT, handle_sigint);
    QTimer interrupt_check;
    QObject::connect(&interrupt_check, &QTimer::timeout, &loop, [&] {
        if (g_interrupted) worker.cancel();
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
    std::signal(SIGINT, SIG_DFL);
    bar.clear();

    if (events) {
        // The worker lists the file failures first, then what stopped the run itself.
        for (const QString& error : errors.mid(failed))
            _print_event({{"event", "error"}, {"reason", error}});
        _print_event({{"event", "finish"},
                      {"total", total},
                      {"success", success},
                      {"skipped", skipped},
                      {"failed", failed},
                      {"cancelled", bool(g_interrupted)}});
    } else {
        _print_line(i18n::tr("log_done", total, success, errors.size()));
        for (const QString& error : errors)
            _print_line(i18n::tr("log_err_detail") + error);
    }
    if (g_interrupted) return EXIT_INTERRUPTED;
    return errors.isEmpty() ? EXIT_OK : EXIT_FAILED;
}

} // namespace cli
