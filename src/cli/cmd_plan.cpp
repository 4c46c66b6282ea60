// SPDX-License-Identifier: MIT
// tessarin-cli plan: resolves a batch run's output names ahead of time, for shards.
#include "batch/run_plan.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/run_options.h"

#include <cstdio>

namespace cli {
namespace {

const char* const USAGE =
    "Usage: tessarin-cli plan --params P.json --out DIR\n"
    "                         [--naming suffix|prefix|sequence|pattern:P]\n"
    "                         [--format original|jpeg|png|webp] [--quality N]\n"
    "                         [--dup rename|overwrite|skip] [--resize SPEC]\n"
    "                         [--recursive] [--keep-structure] PATH... > PLAN.tsv\n"
    "Takes the options and paths of tessarin-cli batch, expands the paths as batch does and\n"
    "resolves every output name against the files in DIR and against each other, as one run\n"
    "would, sequence numbers included. Prints the plan: a header with the layers and options,\n"
    "then one line per file: sequence number, source, target or SKIP, separated by tabs.\n"
    "Nothing is written to DIR. Run the plan with tessarin-cli batch --plan PLAN.tsv --shard "
    "K/N.\n";

} // namespace

int cmd_plan(const QStringList& args) {
    return run_reporting(QString::fromLatin1(USAGE), [&] {
        QCommandLineParser parser;
        add_run_options(parser);
        if (args.contains(QStringLiteral("--help"))) throw HelpRequested{};
        if (!parser.parse(QStringList{"plan"} + args))
            throw UsageError(parser.errorText().toStdString());
        RunSetup run = run_setup(parser);
        const QByteArray text = run_plan::to_text(
            run_plan::make_plan(run.files, std::move(run.params), std::move(run.opts)));
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_OK : EXIT_FAILED;
    });
}

} // namespace cli
