// SPDX-License-Identifier: MIT
// The output folder of a run, made before any photo is read.
#pragma once

#include <QString>

namespace output_folder {

// Makes `dir` with any missing parent folders; an existing folder is fine. Empty on success,
// else one line naming the folder and the cause (a file in its place, the system's refusal).
QString prepare(const QString& dir);

} // namespace output_folder
