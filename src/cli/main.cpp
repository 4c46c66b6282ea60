// SPDX-License-Identifier: MIT
// tessarin-cli: the engine and the batch without a window, for scripts.
#include "app/constants.h"
#include "cli/commands.h"
#include "engine/context.h"

#include <QCoreApplication>
#include <QStringList>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

// A new command is one line here plus its cmd_*.cpp file.
constexpr std::array COMMANDS = {
    cli::Command{"render", "composite one image with a parameter file", cli::cmd_render},
    cli::Command{"block", "render the unrotated block of one layer", cli::cmd_block},
    cli::Command{"batch", "process images into an output folder", cli::cmd_batch},
    cli::Command{"plan", "resolve a batch's output names ahead, for shards", cli::cmd_plan},
    cli::Command{"fonts", "list the system fonts as the window offers them", cli::cmd_fonts},
};

void print_usage(FILE* to) {
    std::fputs("Usage: tessarin-cli <command> [options]\n"
               "\n"
               "Commands:\n",
               to);
    for (const cli::Command& c : COMMANDS)
        std::fprintf(to, "  %-11s%s\n", c.name, c.synopsis);
    std::fputs("  --help     show this text (COMMAND --help for a command's options)\n"
               "  --version  show the program version\n",
               to);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(constants::APP_NAME);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        print_usage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == "--version") {
        std::printf("%s %s\n", qPrintable(constants::APP_NAME),
                    qPrintable(constants::app_version()));
        return 0;
    }
    for (const cli::Command& c : COMMANDS)
        if (args.first() == QLatin1String(c.name)) {
            std::optional<engine::Context> context;
            try {
                context.emplace();
            } catch (const std::runtime_error& e) {
                std::fprintf(stderr, "tessarin-cli: %s\n", e.what());
                return 1;
            }
            return c.run(args.mid(1));
        }
    std::fprintf(stderr, "tessarin-cli: unknown command '%s'\n", qPrintable(args.first()));
    print_usage(stderr);
    return 2;
}
