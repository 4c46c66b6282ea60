// SPDX-License-Identifier: MIT
// tessarin-cli: the engine and the batch without a window, for scripts.
#include "app/constants.h"
#include "base/file_names.h"
#include "cli/commands.h"
#include "engine/context.h"

#include <QCoreApplication>
#include <QStringList>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

// Appended to the messages about a missing or unknown command.
constexpr const char* HELP_POINTER = "Try 'tessarin-cli --help' for the commands.\n";

// A new command is one line here plus its cmd_*.cpp file.
constexpr std::array COMMANDS = {
    cli::Command{"render", "composite one image with a parameter file", cli::cmd_render},
    cli::Command{"block", "render the unrotated block of one layer", cli::cmd_block},
    cli::Command{"batch", "process images into an output folder", cli::cmd_batch},
    cli::Command{"plan", "resolve a batch's output names ahead, for shards", cli::cmd_plan},
    cli::Command{"fonts", "list the system fonts as the window offers them", cli::cmd_fonts},
};

// Lists the commands from COMMANDS, each name padded to 11 columns so the synopses line up.
void print_usage() {
    std::fputs("Usage: tessarin-cli <command> [options]\n"
               "\n"
               "Commands:\n",
               stdout);
    for (const cli::Command& c : COMMANDS)
        std::printf("  %-11s%s\n", c.name, c.synopsis);
    std::fputs("  --help     show this text (COMMAND --help for a command's options)\n"
               "  --version  show the program version\n",
               stdout);
}

} // namespace

int main(int argc, char** argv) {
    // Created before anything else; QCoreApplication needs argc and argv for the lifetime of the
    // program.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(constants::APP_NAME);
    // Paths keep their bytes, also those of names that are not valid UTF-8.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << file_names::decode(QByteArray(argv[i]));
    // Exit code 2 follows the commands' convention for a usage error.
    if (args.isEmpty()) {
        std::fprintf(stderr, "tessarin-cli: no command given\n%s", HELP_POINTER);
        return 2;
    }
    // Matched only as the first argument; "render --help" reaches the render command instead.
    if (args.first() == "--help" || args.first() == "-h") {
        print_usage();
        return 0;
    }
    if (args.first() == "--version") {
        std::printf("%s %s\n", qPrintable(constants::APP_NAME),
                    qPrintable(constants::app_version()));
        return 0;
    }
    // Matched exactly and case-sensitively; the rest of the arguments go to the command without
    // its name.
    for (const cli::Command& c : COMMANDS)
        if (args.first() == QLatin1String(c.name)) {
            // The engine context is built only once a real command has been found, so --help and
            // --version work without it. A failure to build it exits with 1, and the context lives
            // until the command returns.
            std::optional<engine::Context> context;
            try {
                context.emplace();
            } catch (const std::runtime_error& e) {
                std::fprintf(stderr, "tessarin-cli: %s\n", e.what());
                return 1;
            }
            return c.run(args.mid(1));
        }
    // Anything else in the first position, such as an option other than help or version, is
    // reported as an unknown command.
    std::fprintf(stderr, "tessarin-cli: unknown command '%s'\n%s", qPrintable(args.first()),
                 HELP_POINTER);
    return 2;
}
