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
    OverlayParams params;
    output_options::OutputOptions opts;
};

// --params, --out, --naming, --format, --quality, --dup, --resize, --recursive,
// --keep-structure.
void add_run_options(QCommandLineParser& parser);

// The option names add_run_options adds.
QStringList run_option_names();

// Reads the options and expands the positional PATHs (files as given, folders by their supported
// entries one level deep in name order, or with --recursive by folder_tree::list, the output
// folder left out; what is dropped is noted on stderr). UsageError for a
// missing or wrong option, an unreadable parameter file, or no image at all.
RunSetup run_setup(const QCommandLineParser& parser);

// The option's value, or allowed.first() when it is not set; UsageError when not allowed.
QString choice(const QCommandLineParser& parser, const QString& option, const QStringList& allowed);

} // namespace cli
