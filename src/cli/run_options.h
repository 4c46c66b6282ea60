// SPDX-License-Identifier: MIT
// The options that batch and plan share: the layers, the output options and the list of images.
#pragma once

#include "model/output_options.h"
#include "model/overlay_params.h"
#include "model/source_file.h"

#include <QCommandLineParser>
#include <QStringList>

namespace cli {

struct RunSetup {
    std::vector<SourceFile> files;
    QStringList missing; // paths given by name that do not exist: failed files of the run
    OverlayParams params;
    output_options::OutputOptions opts;
};

// --params, --out, --naming, --format, --quality, --dup, --resize, --copyright, --artist,
// --recursive, --keep-structure, and
// the options a plan's shards may also take: --keep-metadata, --strip-gps, --lang.
void add_run_options(QCommandLineParser& parser);

// The option names of the first group, which a plan fixes.
QStringList run_option_names();

// Reads the options and expands the positional PATHs (files as given, folders by their supported
// entries one level deep in name order, or with --recursive by folder_tree::list, the output
// folder left out; a file that is not an image is dropped with a note on
// stderr, a missing path goes to `missing`), then resolves the layers (cli/settings_file).
// UsageError for a missing or wrong option, or no image and no missing path at all; InputError
// for an unreadable parameter file or a file a layer needs.
RunSetup run_setup(const QCommandLineParser& parser);

// The option's value, or allowed.first() when it is not set; UsageError when not allowed.
QString choice(const QCommandLineParser& parser, const QString& option, const QStringList& allowed);

} // namespace cli
