// SPDX-License-Identifier: MIT
// tessarin-cli batch: the window's batch run driven from a script, or one shard of a planned run.
#include "app/i18n.h"
#include "base/file_names.h"
#include "batch/batch_worker.h"
#include "batch/run_plan.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/run_options.h"
#include "cli/run_report.h"
#include "cli/settings_file.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace cli {
namespace {

// run_reporting prints this text for --help. On a usage error it takes its second and third words,
// "tessarin-cli batch", for the --help hint, so the text must keep starting this way.
const char* const USAGE =
    "Usage: tessarin-cli batch --params P.json --out DIR\n"
    "                          [--naming suffix|prefix|sequence|pattern:P]\n"
    "                          [--format original|jpeg|png|webp|avif|jxl] [--quality N]\n"
    "                          [--dup rename|overwrite|skip] [--resize SPEC]\n"
    "                          [--recursive] [--keep-structure]\n"
    "                          [--copyright TEXT] [--artist TEXT]\n"
    "                          [--keep-metadata [--strip-gps]] [--lang en|zh] [--events] PATH...\n"
    "       tessarin-cli batch --plan PLAN.tsv [--shard K/N] [--keep-metadata [--strip-gps]]\n"
    "                          [--lang en|zh] [--events]\n"
    "Composites every image with the layers of P.json and writes the results into DIR (created\n"
    "when missing). A folder contributes its images, one level deep, in name order; with\n"
    "--recursive those of its subfolders too (a folder's own images first, hidden names and DIR\n"
    "left out, each folder once). --keep-structure writes each output into the subfolder of DIR\n"
    "matching the one its source was found in, created as needed (as a preset's\n"
    "\"keep_structure\" does); naming and --dup apply within it, {seq} counts across the run.\n"
    "Defaults:\n"
    "--naming suffix, --format original, --quality 90 (JPEG, WEBP, AVIF, JPEG XL), --dup rename.\n"
    "--naming pattern:P names each output by the pattern P of text and tokens ({name}, {ext},\n"
    "{seq}, {seq:N} padded to N digits, {date}, {time}, {year}, {camera}, {lens}, {width},\n"
    "{height}; {{ and }} for braces), read from the photo's header, plus the output's extension,\n"
    "e.g. 'pattern:{date}_{seq:4}'. P must not hold / or \\; a photo whose name comes out\n"
    "empty fails.\n"
    "--resize long:N, short:N, width:N or height:N reduces every image so that that side is N\n"
    "pixels, percent:P to P %, before the layers go on (they keep their proportions); an image\n"
    "already smaller is written at its size. Default none.\n"
    "P.json may also be a preset saved by the window; its output settings then replace these\n"
    "defaults, and the options given still win.\n"
    "Outputs carry no metadata unless --keep-metadata: then JPEG, PNG and WEBP outputs keep the\n"
    "source's EXIF (orientation reset, thumbnail dropped), XMP, IPTC (JPEG) and colour profile,\n"
    "AVIF outputs the EXIF and colour profile, JPEG XL outputs the colour profile;\n"
    "--strip-gps leaves the location out (the EXIF GPS directory and XMP's GPS properties).\n"
    "A preset's \"keep_metadata\" and \"strip_gps\" switch the same on.\n"
    "--copyright TEXT and --artist TEXT are written into every JPEG, PNG and WEBP output (EXIF\n"
    "Copyright and Artist, XMP dc:rights and dc:creator), with or without --keep-metadata;\n"
    "a preset's \"copyright\" and \"artist\" stand in for them.\n"
    "A text layer without \"font_path\" is drawn with the text panel's default font. A file\n"
    "an enabled layer needs (logo, sticker, font) that cannot be read, and a member of P.json\n"
    "that names no layer kind, key or setting, are errors (exit 2) before any image is read.\n"
    "Characters a layer's font lacks are named in one warning per layer and drawn with the\n"
    "fallback face named there.\n"
    "With --plan (made by tessarin-cli plan) the layers, every output option and the output\n"
    "names come from the plan (its targets carry their subfolders; --keep-metadata and\n"
    "--strip-gps switch on what it leaves off); --shard K/N processes its lines K, K+N, K+2N, ... (1 <= K <= N), so that N shards\n"
    "together are the whole run. A planned target found on disk is replaced under overwrite and\n"
    "left alone (the file counts as skipped) under rename and skip.\n"
    "--events prints one JSON object per line instead of the log: start, one per file (done,\n"
    "skipped or failed with the reason), finish with the counts, the failed sources and the\n"
    "shard. A PATH that does not exist counts as a failed file. File names that are not valid\n"
    "UTF-8 are processed under their own bytes and shown with such bytes as \\xHH.\n"
    "Exit code 0 when no file failed, 1 when one did or when the log or events could not be\n"
    "written; 130, 143 or 129 when stopped by SIGINT, SIGTERM or SIGHUP (running files finish,\n"
    "no new one starts; a second signal ends at once).\n";

// A one-based slice of a plan. The default 1/1 is the whole plan.
struct Shard {
    int k = 1;
    int n = 1;
};

Shard _shard(const QCommandLineParser& parser) {
    if (!parser.isSet("shard")) return {};
    // Each number is at most nine digits with no leading zero, so toInt cannot overflow an int:
    // 999999999 is below 2^31. Zero never matches.
    static const QRegularExpression pattern(
        QStringLiteral("^([1-9][0-9]{0,8})/([1-9][0-9]{0,8})$"));
    const QRegularExpressionMatch m = pattern.match(parser.value("shard"));
    // On a failed match, captured() gives empty strings and toInt gives 0. The struct is built
    // before the check but returned only after it. For example, "3/2" matches the pattern but
    // fails k <= n.
    const Shard shard{m.captured(1).toInt(), m.captured(2).toInt()};
    if (!m.hasMatch() || shard.k > shard.n)
        throw UsageError("--shard takes K/N with 1 <= K <= N, for example 2/8");
    return shard;
}

// Every check on the command line comes before the plan file is read, so a wrong command line is
// reported as a usage error even when the plan is also bad.
int _planned_batch(const QCommandLineParser& parser, bool events) {
    // Each run option is fixed by the plan, so giving one here is a usage error rather than a
    // silent override.
    for (const QString& option : run_option_names())
        if (parser.isSet(option))
            throw UsageError(
                QStringLiteral("--%1 comes from the plan; it cannot be given with --plan")
                    .arg(option)
                    .toStdString());
    if (!parser.positionalArguments().isEmpty())
        throw UsageError("the files come from the plan; no PATH can be given with --plan");
    const Shard shard = _shard(parser);
    run_plan::Plan plan;
    // A plan that cannot be loaded exits with 2 but without the --help hint, since the command
    // line itself was fine.
    try {
        plan = run_plan::load(parser.value("plan"));
    } catch (const run_plan::PlanError& e) {
        throw InputError(e.what());
    }
    std::vector<run_plan::PlannedFile> mine = run_plan::shard(plan.files, shard.k, shard.n);
    // "total" counts only this shard's files. The start record is built before the metadata flags
    // are merged, and it reports the shard as "K/N".
    const QJsonObject start{{"total", int(mine.size())},
                            {"out_dir", file_names::shown(plan.opts.out_dir)},
                            {"shard", QStringLiteral("%1/%2").arg(shard.k).arg(shard.n)}};
    // The flags switch on what a plan made without them leaves off.
    plan.opts.keep_metadata = plan.opts.keep_metadata || parser.isSet("keep-metadata");
    // The flags can only turn these on. A plan that already keeps metadata or strips GPS is never
    // changed back.
    plan.opts.strip_gps = plan.opts.strip_gps || parser.isSet("strip-gps");
    OverlayParams params = resolved_layers(std::move(plan.params), parser.value("plan"));
    // plan.opts is passed after the merge above, so the worker sees any metadata flags switched on
    // here.
    BatchWorker worker(std::move(mine), std::move(params), plan.opts);
    return run_and_report(worker, events, start);
}

} // namespace

// This command parses by itself instead of calling parse_or_throw, because the number of PATHs
// varies: none with --plan, any number without it.
int cmd_batch(const QStringList& args) {
    return run_reporting(QString::fromLatin1(USAGE), [&] {
        QCommandLineParser parser;
        add_run_options(parser);
        parser.addOptions({{"events", ""}, {"plan", "", "file"}, {"shard", "", "K/N"}});
        if (args.contains(QStringLiteral("--help"))) throw HelpRequested{};
        if (!parser.parse(QStringList{"batch"} + args))
            throw UsageError(parser.errorText().toStdString());
        // The language is set before either route branches off, so planned and direct runs both
        // use it.
        if (parser.isSet("lang"))
            i18n::use_language(choice(parser, "lang", {i18n::LANG_EN, i18n::LANG_ZH}));
        const bool events = parser.isSet("events");
        if (parser.isSet("plan")) return _planned_batch(parser, events);
        // --shard splits a plan's lines, so it means nothing without --plan.
        if (parser.isSet("shard")) throw UsageError("--shard needs --plan");

        RunSetup run = run_setup(parser);
        const QJsonObject start{{"total", int(run.files.size())},
                                {"out_dir", file_names::shown(run.opts.out_dir)}};
        QList<JobOutcome> missing;
        // Paths that do not exist are turned into outcomes here and passed to the report next to
        // the worker's results. As the usage says, each counts as a failed file.
        for (const QString& path : run.missing)
            missing << missing_path(path);
        BatchWorker worker(run.files, std::move(run.params), run.opts);
        return run_and_report(worker, events, start, missing);
    });
}

} // namespace cli
