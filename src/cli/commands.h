// SPDX-License-Identifier: MIT
// The commands of tessarin-cli. Each takes the arguments after its name and returns the exit
// code: 0 success, 1 failure of the work itself, 2 usage error; a command may add its own.
#pragma once

#include <QStringList>

namespace cli {

struct Command {
    const char* name;
    const char* synopsis; // shown in the overall help
    int (*run)(const QStringList& args);
};

int cmd_render(const QStringList& args);
int cmd_block(const QStringList& args);
int cmd_batch(const QStringList& args);
int cmd_plan(const QStringList& args);
int cmd_fonts(const QStringList& args);

} // namespace cli
