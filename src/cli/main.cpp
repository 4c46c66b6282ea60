// SPDX-License-Identifier: MIT
// tessarin-cli: the engine and the batch without a window, for scripts.
#include "core/constants.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

const char* const USAGE =
    "Usage: tessarin-cli <command> [options]\n"
    "\n"
    "Commands:\n"
    "  --help       show this text\n"
    "  --version    show the program version\n";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(constants::APP_NAME);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        std::fputs(USAGE, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == "--version") {
        std::printf("%s %s\n", qPrintable(constants::APP_NAME),
                    qPrintable(constants::app_version()));
        return 0;
    }
    std::fprintf(stderr, "tessarin-cli: unknown command '%s'\n%s", qPrintable(args.first()), USAGE);
    return 2;
}
