// SPDX-License-Identifier: MIT
// The one table of output format choices: what runs, presets, plans, the command line and the
// window accept and offer, in the order the window lists them.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace output_formats {

struct OutputFormat {
    QString id;        // carried by runs, presets and plans
    QString ext;       // written extension, lower case with its dot; empty for "original"
    const char* label; // catalogue key of the window's item
    bool quality;      // the quality setting applies to every file this choice writes
    bool metadata;     // keep-metadata can carry the source's EXIF and XMP into it
};

// "original" first, then the formats every file is converted to.
const std::vector<OutputFormat>& all();

// The ids of all(), in order.
QStringList ids();

// The row of `id`; nullptr for an unknown one.
const OutputFormat* find(const QString& id);

} // namespace output_formats
