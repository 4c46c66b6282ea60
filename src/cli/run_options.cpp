// SPDX-License-Identifier: MIT
#include "cli/run_options.h"

#include "app/preset.h"
#include "app/startup.h"
#include "base/folder_tree.h"
#include "cli/cli_support.h"

#include <QFileInfo>
#include <cstdio>

namespace cli {
namespace {

int _quality(const QCommandLineParser& parser) {
    if (!parser.isSet(QStringLiteral("quality"))) return 90;
    bool ok = false;
    const int quality = parser.value(QStringLiteral("quality")).toInt(&ok);
    if (!ok || quality < 1 || quality > 100)
        throw UsageError("--quality takes a whole number from 1 to 100");
    return quality;
}

resize_spec::Resize _resize(const QCommandLineParser& parser) {
    try {
        return resize_spec::parse(parser.value(QStringLiteral("resize")));
    } catch (const resize_spec::ResizeError& e) {
        throw UsageError(
            QStringLiteral("--resize: %1").arg(QString::fromUtf8(e.what())).toStdString());
    }
}

// Files as given, folders by their supported entries in name order; a given path that is missing
// or not a supported image is dropped with a note on stderr. An entry a folder lists that cannot
// be reached (its name is not valid UTF-8, or it vanished) stays: the run counts it and reports it
// failed by name.
std::vector<SourceFile> _expand(const QStringList& paths, bool recursive, const QString& out_dir) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists() || (!info.isDir() && !output_options::has_supported_ext(path)))
            std::fprintf(stderr, "tessarin-cli: ignored (%s): %s\n",
                         info.exists() ? "not a supported image" : "not found", qPrintable(path));
    }
    if (recursive) {
        std::vector<SourceFile> files;
        for (const QString& path : paths) {
            const QFileInfo info(path);
            if (info.isDir()) {
                for (folder_tree::Listed& f :
                     folder_tree::list(path, output_options::has_supported_ext, out_dir))
                    files.push_back({std::move(f.path), std::move(f.subfolder)});
            } else if (info.isFile() && output_options::has_supported_ext(path)) {
                files.push_back({path, {}});
            }
        }
        return files;
    }
    QStringList files;
    for (const QString& path : startup::expand_command_line(paths))
        if ((QFileInfo(path).isFile() || !QFileInfo::exists(path)) &&
            output_options::has_supported_ext(path))
            files << path;
    return source_file::loose(files);
}

// The preset's output settings stand in for the options not given on the command line.
void _take_preset_output(const QCommandLineParser& parser, const preset::OutputPart& output,
                         output_options::OutputOptions& opts) {
    if (output.naming && !parser.isSet("naming")) opts.naming = *output.naming;
    if (output.format && !parser.isSet("format")) opts.format = *output.format;
    if (output.quality && !parser.isSet("quality")) opts.quality = *output.quality;
    if (output.dup_policy && !parser.isSet("dup")) opts.dup_policy = *output.dup_policy;
    if (output.resize && !parser.isSet("resize")) opts.resize = *output.resize;
    // The flags can only switch these on; without one the preset's choice holds.
    if (output.keep_metadata) opts.keep_metadata = *output.keep_metadata;
    if (output.strip_gps) opts.strip_gps = *output.strip_gps;
    if (output.keep_structure) opts.keep_structure = *output.keep_structure;
}

} // namespace

QStringList run_option_names() {
    return {"params", "out",    "naming",    "format",        "quality",
            "dup",    "resize", "recursive", "keep-structure"};
}

void add_run_options(QCommandLineParser& parser) {
    const QStringList names = run_option_names();
    // The last two are switches without a value.
    const QStringList values = {"file", "folder", "rule", "format", "N", "policy", "spec", "", ""};
    for (qsizetype i = 0; i < names.size(); ++i)
        parser.addOption({names[i], "", values[i]});
}

QString choice(const QCommandLineParser& parser, const QString& option,
               const QStringList& allowed) {
    const QString value = parser.isSet(option) ? parser.value(option) : allowed.first();
    if (!allowed.contains(value))
        throw UsageError(
            QStringLiteral("--%1 takes one of %2").arg(option, allowed.join(u'|')).toStdString());
    return value;
}

RunSetup run_setup(const QCommandLineParser& parser) {
    using namespace output_options;
    if (parser.positionalArguments().isEmpty()) throw UsageError("no PATH given");
    const QString params_path = required_value(parser, "params");
    RunSetup run;
    run.opts.out_dir = required_value(parser, "out");
    if (run.opts.out_dir.isEmpty()) throw UsageError("--out needs a folder");
    run.opts.naming = parser.isSet("naming") ? parser.value("naming") : NAMING_SUFFIX;
    if (const QString problem = naming_problem(run.opts.naming); !problem.isEmpty())
        throw UsageError(("--naming: " + problem).toStdString());
    run.opts.format =
        choice(parser, "format", {FORMAT_ORIGINAL, FORMAT_JPEG, FORMAT_PNG, FORMAT_WEBP});
    run.opts.dup_policy = choice(parser, "dup", {DUP_RENAME, DUP_OVERWRITE, DUP_SKIP});
    run.opts.quality = _quality(parser);
    if (parser.isSet("resize")) run.opts.resize = _resize(parser);
    try {
        preset::Preset file = preset::load_params_file(params_path);
        for (const preset::Adjustment& a : file.adjustments) {
            const QString note =
                a.cut ? QStringLiteral("%1 characters cut to %2").arg(a.given, a.used)
                      : QStringLiteral("%1 is out of range, %2 used").arg(a.given, a.used);
            std::fprintf(stderr, "tessarin-cli: %s: %s: %s\n", qPrintable(params_path),
                         qPrintable(a.field), qPrintable(note));
        }
        run.params = std::move(file.layers);
        _take_preset_output(parser, file.output, run.opts);
    } catch (const params_json::ParamsError& e) {
        throw UsageError(e.what());
    }
    run.opts.keep_structure = run.opts.keep_structure || parser.isSet("keep-structure");
    run.files = _expand(parser.positionalArguments(), parser.isSet("recursive"), run.opts.out_dir);
    if (run.files.empty()) throw UsageError("none of the paths holds a supported image");
    return run;
}

} // namespace cli
