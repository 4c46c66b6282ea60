// SPDX-License-Identifier: MIT
// Helpers shared by the commands: argument checks, atomic output, error reporting.
#pragma once

#include <QByteArray>
#include <QCommandLineParser>
#include <QString>
#include <functional>
#include <stdexcept>

namespace cli {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// A wrong command line; reported in one line, a pointer to the command's --help and exit code 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file named on the command line that cannot serve as it stands (a parameter file, a plan, a
// file a layer needs): exit code 2 like a wrong command line, without the pointer to --help,
// which could not help.
class InputError : public UsageError {
public:
    using UsageError::UsageError;
};

// Asked for with --help; the command's usage goes to stdout and the exit code is 0.
struct HelpRequested {};

// Parses `args` for command `name`; throws HelpRequested for --help, UsageError on unknown options
// or a wrong number of positional arguments.
void parse_or_throw(QCommandLineParser& parser, const QString& name, const QStringList& args,
                    qsizetype positional_count);

// The value of a required option; UsageError when it is missing.
QString required_value(const QCommandLineParser& parser, const QString& option);

// --scale: a finite number above 0, 1.0 when absent.
double scale_option(const QCommandLineParser& parser);

// Writes the whole file or nothing: a failure leaves any existing file as it was.
void write_atomically(const QString& path, const QByteArray& bytes);

// Runs `body`, mapping usage errors to 2 and every other failure to 1, with the message on
// stderr (a usage error adds one line pointing at the command's --help).
int run_reporting(const QString& usage, const std::function<int()>& body);

} // namespace cli
