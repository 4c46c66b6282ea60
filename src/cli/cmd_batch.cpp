// SPDX-License-Identifier: MIT
// tessarin-cli batch: the window's batch run, driven from a script.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "core/batch_worker.h"
#include "core/i18n.h"
#include "core/output_options.h"
#include "core/params_json.h"
#include "core/startup.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace cli {
namespace {

const char* const USAGE =
    "Usage: tessarin-cli batch --params P.json --out DIR [--naming suffix|prefix|sequence]\n"
    "                          [--format original|jpeg|png] [--quality N]\n"
    "                          [--dup rename|overwrite|skip] [--keep-metadata] [--lang en|zh]\n"
    "                          PATH...\n"
    "Composites every image with the layers of P.json and writes the results into DIR (created\n"
    "when missing). A folder contributes its images, one level deep, in name order. Defaults:\n"
    "--naming suffix, --format original, --quality 90 (JPEG and WEBP), --dup rename.\n"
    "Outputs carry no metadata unless --keep-metadata: then JPEG, PNG and WEBP outputs keep the\n"
    "source's EXIF (orientation reset, thumbnail dropped), XMP, IPTC (JPEG) and colour profile.\n"
    "Exit code 0 when no file failed, 1 when one did, 130 when interrupted.\n";

constexpr int EXIT_INTERRUPTED = 130;

volatile std::sig_atomic_t g_interrupted = 0;

// A second Ctrl+C ends the program at once.
void handle_sigint(int) {
    g_interrupted = 1;
    std::signal(SIGINT, SIG_DFL);
}

QString _choice(const QCommandLineParser& parser, const QString& option,
                const QStringList& allowed) {
    const QString value = parser.isSet(option) ? parser.value(option) : allowed.first();
    if (!allowed.contains(value))
        throw UsageError(
            QStringLiteral("--%1 takes one of %2").arg(option, allowed.join(u'|')).toStdString());
    return value;
}

int _quality(const QCommandLineParser& parser) {
    if (!parser.isSet(QStringLiteral("quality"))) return 90;
    bool ok = false;
    const int quality = parser.value(QStringLiteral("quality")).toInt(&ok);
    if (!ok || quality < 1 || quality > 100)
        throw UsageError("--quality takes a whole number from 1 to 100");
    return quality;
}

// Files as given, folders by their supported entries in name order; a given path that is missing
// or not a supported image is dropped with a note on stderr.
QStringList _expand(const QStringList& paths) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists() || (!info.isDir() && !tasks::has_supported_ext(path)))
            std::fprintf(stderr, "tessarin-cli: ignored (%s): %s\n",
                         info.exists() ? "not a supported image" : "not found", qPrintable(path));
    }
    QStringList files;
    for (const QString& path : startup::expand_command_line(paths))
        if (QFileInfo(path).isFile() && tasks::has_supported_ext(path)) files << path;
    return files;
}

void _print_line(FILE* to, const QString& text) {
    std::fputs(text.toUtf8().append('\n').constData(), to);
    std::fflush(to);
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

} // namespace

int cmd_batch(const QStringList& args) {
    return run_reporting(QString::fromLatin1(USAGE), [&] {
        QCommandLineParser parser;
        parser.addOptions({{"params", "", "file"},
                           {"out", "", "folder"},
                           {"naming", "", "rule"},
                           {"format", "", "format"},
                           {"quality", "", "N"},
                           {"dup", "", "policy"},
                           {"keep-metadata", ""},
                           {"lang", "", "code"}});
        if (args.contains(QStringLiteral("--help"))) throw HelpRequested{};
        if (!parser.parse(QStringList{"batch"} + args))
            throw UsageError(parser.errorText().toStdString());
        if (parser.positionalArguments().isEmpty()) throw UsageError("no PATH given");
        const QString params_path = required_value(parser, "params");
        tasks::OutputOptions opts;
        opts.out_dir = required_value(parser, "out");
        if (opts.out_dir.isEmpty()) throw UsageError("--out needs a folder");
        using namespace tasks;
        opts.naming = _choice(parser, "naming", {NAMING_SUFFIX, NAMING_PREFIX, NAMING_SEQUENCE});
        opts.format = _choice(parser, "format", {FORMAT_ORIGINAL, FORMAT_JPEG, FORMAT_PNG});
        opts.dup_policy = _choice(parser, "dup", {DUP_RENAME, DUP_OVERWRITE, DUP_SKIP});
        opts.quality = _quality(parser);
        opts.keep_metadata = parser.isSet("keep-metadata");
        if (parser.isSet("lang"))
            i18n::use_language(_choice(parser, "lang", {i18n::LANG_EN, i18n::LANG_ZH}));

        OverlayParams params;
        try {
            params = params_json::load_params_file(params_path);
        } catch (const params_json::ParamsError& e) {
            throw UsageError(e.what());
        }
        const QStringList files = _expand(parser.positionalArguments());
        if (files.isEmpty()) throw UsageError("none of the paths holds a supported image");

        BatchWorker worker(files, std::move(params), opts);
        ProgressBar bar;
        int total = 0, success = 0;
        QStringList errors;
        QEventLoop loop;
        QObject::connect(&worker, &BatchWorker::sig_log, &loop, [&](const QString& line) {
            bar.clear();
            _print_line(stdout, line);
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
        worker.start();
        loop.exec();
        worker.wait();
        std::signal(SIGINT, SIG_DFL);
        bar.clear();

        _print_line(stdout, i18n::tr("log_done", total, success, errors.size()));
        for (const QString& error : errors)
            _print_line(stdout, i18n::tr("log_err_detail") + error);
        if (g_interrupted) return EXIT_INTERRUPTED;
        return errors.isEmpty() ? EXIT_OK : EXIT_FAILED;
    });
}

} // namespace cli
