// SPDX-License-Identifier: MIT
// tessarin-cli plan: resolves a batch run's output names ahead of time, for shards.
#include "app/i18n.h"
#include "base/file_names.h"
#include "batch/run_plan.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/contact_sheet.h"
#include "cli/run_options.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace cli {
namespace {

// The help text for plan, handed to run_reporting together with the command's work; the options it
// lists are those of add_run_options plus --contact-sheet.
const char* const USAGE =
    "Usage: tessarin-cli plan --params P.json --out DIR\n"
    "                         [--naming suffix|prefix|sequence|pattern:P]\n"
    "                         [--format original|jpeg|png|webp|avif|jxl] [--quality N]\n"
    "                         [--dup rename|overwrite|skip] [--resize SPEC]\n"
    "                         [--recursive] [--keep-structure]\n"
    "                         [--copyright TEXT] [--artist TEXT] [--adjust A.json]\n"
    "                         [--keep-metadata [--strip-gps]] [--lang en|zh]\n"
    "                         [--contact-sheet SHEET.jpg] PATH... > PLAN.tsv\n"
    "Takes the options and paths of tessarin-cli batch, expands the paths as batch does and\n"
    "resolves every output name against the files in DIR and against each other, as one run\n"
    "would, sequence numbers included. Prints the plan: a header with the layers (a text layer's\n"
    "default font filled in) and every output option, then one line per file: sequence number,\n"
    "source, target or SKIP, separated by tabs, and for a photo of --adjust its changed layer\n"
    "keys as compact JSON (the plan is then version 3). A file a layer needs (logo, sticker, font) that\n"
    "cannot be read is an error (exit 2) before anything is printed.\n"
    "Nothing is written to DIR. Run the plan with tessarin-cli batch --plan PLAN.tsv --shard "
    "K/N.\n"
    "--contact-sheet also writes the review of the run as JPEG pages of up to 500 photos\n"
    "(SHEET.jpg, then SHEET-2.jpg, ...): each photo small as it will be written, its output\n"
    "name, what the duplicate policy does with it (\"exists: saved as ...\", \"exists: skipped\",\n"
    "\"replaces the existing file\") and its first warning (a layer off the photo, missing\n"
    "glyphs); an unreadable file is crossed out in red. Memory stays that of one row of photos.\n"
    "Exit code 0 when the plan is written whole, 1 when a path given is missing (the plan holds\n"
    "the rest; each missing path is named on stderr) or the plan cannot be written, 2 for a\n"
    "wrong command line.\n";

} // namespace

int cmd_plan(const QStringList& args) {
    // The work reports help and command-line problems by throwing HelpRequested or UsageError, and
    // a failed write by std::runtime_error; otherwise it returns the exit code itself.
    return run_reporting(QString::fromLatin1(USAGE), [&] {
        QCommandLineParser parser;
        add_run_options(parser);
        parser.addOption({QStringLiteral("contact-sheet"),
                          QStringLiteral("Also write the review as JPEG pages."),
                          QStringLiteral("SHEET.jpg")});
        // Checked on the raw arguments before parsing, so --help wins even when required options
        // are missing or malformed.
        if (args.contains(QStringLiteral("--help"))) throw HelpRequested{};
        // QCommandLineParser::parse takes the first element as the program name, so "plan" fills
        // that place and every given argument is parsed as an option or a PATH.
        if (!parser.parse(QStringList{"plan"} + args))
            throw UsageError(parser.errorText().toStdString());
        if (parser.isSet("lang"))
            i18n::use_language(choice(parser, "lang", {i18n::LANG_EN, i18n::LANG_ZH}));
        const QString sheet = parser.value(QStringLiteral("contact-sheet"));
        // The suffix is compared in lower case, so "Review.JPG" passes while "review.png" or a
        // name with no suffix is refused before any photo is read.
        if (parser.isSet(QStringLiteral("contact-sheet")) &&
            !QStringList{"jpg", "jpeg"}.contains(QFileInfo(sheet).suffix().toLower()))
            throw UsageError("--contact-sheet: the sheet is a JPEG file (.jpg or .jpeg)");
        // run_setup throws on any bad option or unreadable layer file, so nothing has reached
        // stdout when the command line is wrong.
        RunSetup run = run_setup(parser);
        const run_plan::Plan plan =
            run_plan::make_plan(run.files, run.params, run.opts, run.adjust);
        const QByteArray text = run_plan::to_text(plan);
        // Cleared so that strerror names the failure of this write; when no call set errno, EIO
        // stands in as the reason.
        errno = 0;
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        // fflush and ferror catch a failed write that fwrite's returned count is not checked for.
        // The plan is fully out before the sheet is started, so a sheet failure still leaves a
        // complete plan.
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw std::runtime_error(std::string("cannot write the plan to standard output: ") +
                                     std::strerror(errno != 0 ? errno : EIO));
        // From the plan's own sources, layers and options: the sheet shows what the plan runs.
        if (!sheet.isEmpty()) {
            // contact_sheet::write looks up a photo's own layers by its path in `files`. The
            // sources are therefore renamed to the plan's source strings and `own` is re-keyed to
            // match. Index i of run.files is paired with index i of plan.files, and the loop stops
            // at the shorter of the two.
            std::vector<SourceFile> sources = run.files;
            std::map<QString, OverlayParams> own;
            for (size_t i = 0; i < sources.size() && i < plan.files.size(); ++i) {
                if (const auto it = run.own.find(sources[i].path); it != run.own.end())
                    own[plan.files[i].source] = it->second;
                sources[i].path = plan.files[i].source;
            }
            contact_sheet::write(sheet, sources, plan.params, plan.opts, own);
        }
        // Reported after the plan and any sheet are written. Each missing path makes the exit code
        // EXIT_FAILED even though the plan for the other files is complete.
        for (const QString& path : run.missing)
            std::fprintf(stderr, "tessarin-cli: not found, not planned: %s\n",
                         qPrintable(file_names::shown(path)));
        return run.missing.isEmpty() ? EXIT_OK : EXIT_FAILED;
    });
}

} // namespace cli
