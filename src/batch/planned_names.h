// SPDX-License-Identifier: MIT
// What a run will name each of its files and what its duplicate policy will do with that name,
// told before anything is written (the window's review, the CLI's contact sheet).
#pragma once

#include "model/output_options.h"
#include "model/source_file.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace planned_names {

enum class Fate {
    New,      // the name is free
    Replaces, // "overwrite": an existing file of that name is replaced
    Renamed,  // the name is taken: the next free number
    Skipped,  // the name is taken under "skip"
    Failed,   // no name (the pattern leaves nothing for this photo)
};

struct Named {
    int seq = 0;
    QString source;
    QString name;                  // the file name before the duplicate policy; empty when failed
    std::optional<QString> target; // the path written to; nullopt when skipped or failed
    Fate fate = Fate::New;
    // The name was taken by another photo of the run (or is one of its inputs) rather than by
    // a file already in the output folder.
    bool taken_in_run = false;
    QString error; // why there is no name
};

// Every file of a run with `opts` over `files` in list order (the run's sequence numbers),
// resolved with the run's own resolver and claims, against the output folder as it is now (with
// keep_structure, each file's subfolder under it). `cancelled`, when given, is asked between
// files; the names so far are returned.
std::vector<Named> name_all(const std::vector<SourceFile>& files,
                            const output_options::OutputOptions& opts,
                            const std::function<bool()>& cancelled = {});

} // namespace planned_names
