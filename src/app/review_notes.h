// SPDX-License-Identifier: MIT
// The words of the review before a run (the window's grid, the CLI's contact sheet): what the
// duplicate policy will do with a name, and the warnings of one photo.
#pragma once

#include "batch/planned_names.h"
#include "model/overlay_params.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace review_notes {

// "exists: saved as beach_processed_1.jpg", "exists: skipped", "replaces the existing file",
// the same for a name another photo of the run takes, or why there is no name; empty for a
// name that is free.
QString fate(const planned_names::Named& named);

// What one photo's render told.
struct Rendered {
    bool unreadable = false;
    QString error;          // why there is no picture
    bool off_photo = false; // a layer runs off the photo
    OverlayParams layers;   // with the photo's tokens filled in
};

// The warning lines of photos, in the interface language: the file cannot be read, a layer runs
// off the photo, a text layer's font lacks characters of its text. The font checks are kept by
// font and text, so a thousand photos with one caption check it once. Safe on any thread.
class Warnings {
public:
    QStringList of(const Rendered& rendered);

private:
    QMutex _mutex;
    QHash<QString, QStringList> _glyphs; // by kind, font and text
};

} // namespace review_notes
