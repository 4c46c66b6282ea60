// SPDX-License-Identifier: MIT
// plan --contact-sheet: the review of a run as JPEG pages, for a job on a server. Each photo is
// rendered small through the preview's route, under it its output name, what the duplicate
// policy does with it and its first warning; an unreadable file gets a red mark. Pages are made a
// band of cells at a time and written as they are encoded, so memory stays that of one band and
// one page's compressed bytes, whatever the number of photos.
#pragma once

#include "model/output_options.h"
#include "model/overlay_params.h"
#include "model/source_file.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace contact_sheet {

inline constexpr int COLUMNS = 10;
inline constexpr int ROWS_PER_PAGE = 50; // 500 photos a page
inline constexpr int PICTURE = 160;      // the pictures fit PICTURE x PICTURE
inline constexpr int CELL_W = 180;
inline constexpr int CELL_H = 234; // the picture and three lines of text

// Page `page` (1-based) of the sheet at `path`: `path` itself, then "SHEET-2.jpg" and so on.
QString page_path(const QString& path, int page);

// Writes the pages of the review of a run over `files` with `layers` and `opts` (names as the
// run resolves them against the output folder now), a photo of `own` (keyed by its path in
// `files`) with its own layers; returns the paths written. Each page is
// written whole or not at all. Raises std::runtime_error when a page cannot be written.
QStringList write(const QString& path, const std::vector<SourceFile>& files,
                  const OverlayParams& layers, const output_options::OutputOptions& opts,
                  const std::map<QString, OverlayParams>& own = {});

} // namespace contact_sheet
