// SPDX-License-Identifier: MIT
#include "cli/cli_support.h"

#include <QSaveFile>
#include <cmath>
#include <cstdio>

namespace cli {

void parse_or_throw(QCommandLineParser& parser, const QString& name, const QStringList& args,
                    qsizetype positional_count) {
    // The raw arguments are checked for --help before parsing, so help wins even next to an
    // unknown option or a wrong file count, either of which would otherwise end in UsageError
    // first.
    if (args.contains(QStringLiteral("--help"))) throw HelpRequested{};
    // The command name goes in front because QCommandLineParser::parse treats the first entry as
    // the program name and skips it.
    if (!parser.parse(QStringList{name} + args)) throw UsageError(parser.errorText().toStdString());
    // The count must match exactly: block passes 1, so "OUT.png extra.png" fails with "expected 1
    // file argument(s), got 2".
    if (parser.positionalArguments().size() != positional_count)
        throw UsageError(QStringLiteral("expected %1 file argument(s), got %2")
                             .arg(positional_count)
                             .arg(parser.positionalArguments().size())
                             .toStdString());
}

QString required_value(const QCommandLineParser& parser, const QString& option) {
    if (!parser.isSet(option))
        throw UsageError(QStringLiteral("--%1 is required").arg(option).toStdString());
    return parser.value(option);
}

double scale_option(const QCommandLineParser& parser) {
    if (!parser.isSet(QStringLiteral("scale"))) return 1.0;
    bool ok = false;
    const double scale = parser.value(QStringLiteral("scale")).toDouble(&ok);
    if (!ok || !std::isfinite(scale) || scale <= 0)
        throw UsageError("--scale takes a number above 0");
    return scale;
}

void write_atomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and moves it over path only in commit(). A short write
    // fails the size check, and an uncommitted QSaveFile drops its temporary when destroyed, so
    // the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("%1: cannot write (%2)").arg(path, file.errorString()).toStdString());
}

int run_reporting(const QString& usage, const std::function<int()>& body) {
    try {
        return body();
    } catch (const HelpRequested&) {
        std::fputs(qPrintable(usage), stdout);
        return EXIT_OK;
    } catch (const InputError& e) {
        std::fprintf(stderr, "tessarin-cli: %s\n", e.what());
        return EXIT_USAGE;
    } catch (const UsageError& e) {
        // The usage's first words name the command: "Usage: tessarin-cli batch ...".
        const QString command = usage.section(u' ', 1, 2);
        // For "Usage: tessarin-cli batch --params ...", section(u' ', 1, 2) yields "tessarin-cli
        // batch", so the hint reads "Try 'tessarin-cli batch --help'".
        std::fprintf(stderr, "tessarin-cli: %s\nTry '%s --help' for the options.\n", e.what(),
                     qPrintable(command));
        return EXIT_USAGE;
    } catch (const std::exception& e) {
        // Any other std::exception, such as write_atomically's runtime_error, exits with 1. An
        // exception not derived from std::exception leaves this function.
        std::fprintf(stderr, "tessarin-cli: %s\n", e.what());
        return EXIT_FAILED;
    }
}

} // namespace cli
