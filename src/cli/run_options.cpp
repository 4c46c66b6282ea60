// SPDX-License-Identifier: MIT
#include "cli/run_options.h"

#include "app/preset.h"
#include "app/startup.h"
#include "base/file_names.h"
#include "base/folder_tree.h"
#include "cli/cli_support.h"
#include "cli/settings_file.h"
#include "model/output_formats.h"

#include <cstdio>

namespace cli {
namespace {

// Defaults to 90 when unset. "abc" fails toInt, and 0 and 101 fall out of range; all three are
// usage errors.
int _quality(const QCommandLineParser& parser) {
    if (!parser.isSet(QStringLiteral("quality"))) return 90;
    bool ok = false;
    const int quality = parser.value(QStringLiteral("quality")).toInt(&ok);
    if (!ok || quality < 1 || quality > 100)
        throw UsageError("--quality takes a whole number from 1 to 100");
    return quality;
}

// Called only when --resize is set. A ResizeError becomes a UsageError whose text is prefixed with
// the option name.
resize_spec::Resize _resize(const QCommandLineParser& parser) {
    try {
        return resize_spec::parse(parser.value(QStringLiteral("resize")));
    } catch (const resize_spec::ResizeError& e) {
        throw UsageError(
            QStringLiteral("--resize: %1").arg(QString::fromUtf8(e.what())).toStdString());
    }
}

// Files as given, folders by their supported entries in name order (with `recursive` those of
// their whole tree, folder_tree::list, `out_dir` left out); a given file that is not a supported
// image is dropped with a note on stderr. A given path that is missing goes to `missing`, and an
// entry a folder lists that cannot be reached (it vanished) stays in the list: the run counts
// both as failed and names them.
std::vector<SourceFile> _expand(const QStringList& paths, bool recursive, const QString& out_dir,
                                QStringList& missing) {
    using file_names::Kind;
    // The first pass sorts the given paths: missing ones are collected, files with an unsupported
    // extension are noted and dropped, and folders pass regardless of their name.
    QStringList present;
    for (const QString& path : paths) {
        const Kind kind = file_names::kind(path);
        if (kind == Kind::Missing)
            missing << path;
        else if (kind != Kind::Folder && !output_options::has_supported_ext(path))
            std::fprintf(stderr, "tessarin-cli: ignored (not a supported image): %s\n",
                         qPrintable(file_names::shown(path)));
        else
            present << path;
    }
    std::vector<SourceFile> files;
    // Given files are kept as they are, while folders are walked by folder_tree::list, skipping
    // out_dir. Each file's subfolder is kept along with its path.
    if (recursive) {
        for (const QString& path : present) {
            if (file_names::kind(path) != Kind::Folder) {
                files.push_back({path, {}});
                continue;
            }
            for (folder_tree::Listed& f :
                 folder_tree::list(path, output_options::has_supported_ext, out_dir,
                                   file_names::Spelling::Exact))
                files.push_back({std::move(f.path), std::move(f.subfolder)});
        }
        return files;
    }
    // Without --recursive, startup::expand_command_line expands the list. Only files or vanished
    // entries with a supported extension are kept; any folder it returns is dropped.
    for (const QString& path : startup::expand_command_line(present, file_names::Spelling::Exact)) {
        const Kind kind = file_names::kind(path);
        if ((kind == Kind::File || kind == Kind::Missing) &&
            output_options::has_supported_ext(path))
            files.push_back({path, {}});
    }
    return files;
}

// The preset's output settings stand in for the options not given on the command line.
void _take_preset_output(const QCommandLineParser& parser, const preset::OutputPart& output,
                         output_options::OutputOptions& opts) {
    // An option set on the command line always beats the preset. Because each line checks isSet,
    // these lines may run after the command-line values are stored.
    if (output.naming && !parser.isSet("naming")) opts.naming = *output.naming;
    if (output.format && !parser.isSet("format")) opts.format = *output.format;
    if (output.quality && !parser.isSet("quality")) opts.quality = *output.quality;
    if (output.dup_policy && !parser.isSet("dup")) opts.dup_policy = *output.dup_policy;
    if (output.resize && !parser.isSet("resize")) opts.resize = *output.resize;
    if (output.copyright && !parser.isSet("copyright")) opts.copyright = *output.copyright;
    if (output.artist && !parser.isSet("artist")) opts.artist = *output.artist;
    // The flags can only switch these on; without one the preset's choice holds.
    if (output.keep_metadata) opts.keep_metadata = *output.keep_metadata;
    if (output.strip_gps) opts.strip_gps = *output.strip_gps;
    if (output.keep_structure) opts.keep_structure = *output.keep_structure;
}

} // namespace

// The order is shared with add_run_options, which pairs each name with a value label by index.
QStringList run_option_names() {
    return {"params",    "out",    "naming",    "format",        "quality", "dup",
            "resize",    "copyright", "artist", "recursive", "keep-structure"};
}

void add_run_options(QCommandLineParser& parser) {
    const QStringList names = run_option_names();
    // The last two are switches without a value.
    const QStringList values = {"file", "folder", "rule", "format", "N", "policy",
                                "spec", "text",   "text", "",       ""};
    for (qsizetype i = 0; i < names.size(); ++i)
        parser.addOption({names[i], "", values[i]});
    // Declared apart from the first group so run_option_names leaves them out; these are the ones
    // a plan's shards may still take.
    parser.addOptions({{"keep-metadata", ""}, {"strip-gps", ""}, {"lang", "", "code"}});
}

QString choice(const QCommandLineParser& parser, const QString& option,
               const QStringList& allowed) {
    // An unset option takes the first allowed value as its default: an unset --dup gives
    // DUP_RENAME. A set value outside the list, such as --format gif, is an error.
    const QString value = parser.isSet(option) ? parser.value(option) : allowed.first();
    if (!allowed.contains(value))
        throw UsageError(
            QStringLiteral("--%1 takes one of %2").arg(option, allowed.join(u'|')).toStdString());
    return value;
}

RunSetup run_setup(const QCommandLineParser& parser) {
    using namespace output_options;
    // Checked before anything is read, so a command with no PATH fails without opening the
    // parameter file.
    if (parser.positionalArguments().isEmpty()) throw UsageError("no PATH given");
    const QString params_path = required_value(parser, "params");
    RunSetup run;
    run.opts.out_dir = required_value(parser, "out");
    // "--out ''" passes required_value but is refused here.
    if (run.opts.out_dir.isEmpty()) throw UsageError("--out needs a folder");
    run.opts.naming = parser.isSet("naming") ? parser.value("naming") : NAMING_SUFFIX;
    // naming_problem vets the naming rule, pattern rules included; its non-empty answer is shown
    // after "--naming: ".
    if (const QString problem = naming_problem(run.opts.naming); !problem.isEmpty())
        throw UsageError(("--naming: " + problem).toStdString());
    run.opts.format =
        choice(parser, "format", output_formats::ids());
    run.opts.dup_policy = choice(parser, "dup", {DUP_RENAME, DUP_OVERWRITE, DUP_SKIP});
    run.opts.quality = _quality(parser);
    if (parser.isSet("resize")) run.opts.resize = _resize(parser);
    // Both credits share one loop through pointers to members, and each set value is vetted by
    // credit_problem.
    for (const auto& [option, field] : {std::pair{"copyright", &OutputOptions::copyright},
                                        std::pair{"artist", &OutputOptions::artist}}) {
        if (!parser.isSet(option)) continue;
        run.opts.*field = parser.value(option);
        if (const QString problem = credit_problem(run.opts.*field); !problem.isEmpty())
            throw UsageError(QStringLiteral("--%1 %2").arg(option, problem).toStdString());
    }
    // The parameter file is read only after every command-line option has been checked. Its output
    // part then fills the options that were not given.
    preset::Preset file = read_params_file(params_path);
    _take_preset_output(parser, file.output, run.opts);
    // The three switches are combined with OR after the preset is applied, so a switch on the
    // command line turns its setting on even when the preset says false.
    run.opts.keep_metadata = run.opts.keep_metadata || parser.isSet("keep-metadata");
    run.opts.strip_gps = run.opts.strip_gps || parser.isSet("strip-gps");
    run.opts.keep_structure = run.opts.keep_structure || parser.isSet("keep-structure");
    // out_dir is passed in so that a recursive walk never lists the run's own output folder.
    run.files = _expand(parser.positionalArguments(), parser.isSet("recursive"), run.opts.out_dir,
                        run.missing);
    // A run whose paths are all missing is not refused, so the missing paths can still be reported
    // as failed files.
    if (run.files.empty() && run.missing.isEmpty())
        throw UsageError("none of the paths holds a supported image");
    // Checked once the command line is known good, before any photo is read.
    run.params = resolved_layers(std::move(file.layers), params_path);
    return run;
}

} // namespace cli
