// SPDX-License-Identifier: MIT
// The window's last session: its layers and output settings as a preset, plus the output folder
// and the window's geometry, in one file beside the settings file, so that the next start picks
// up where this one ended. The settings file itself is left as it is; tessarin-cli reads the
// session file like any preset.
#pragma once

#include "app/preset.h"

#include <QByteArray>
#include <QString>

namespace session {

// "last-session.json" in the folder of the settings file.
QString path();

struct Session {
    preset::Preset preset;
    QString out_dir;     // empty when the file has none
    QByteArray geometry; // QWidget::saveGeometry's bytes; empty when the file has none
    QString preset_dir;  // where the last preset was saved or loaded; empty when none
    bool include_subfolders = false; // the image list's "Include subfolders"
};

// Raises preset::PresetError (or params_json::ParamsError for unreadable JSON) naming the file
// and the field.
Session load(const QString& path);

// `output.out_dir` is kept as the output folder. Creates the folder of `path` when missing.
void save(const QString& path, const OverlayParams& layers, const output_options::OutputOptions& output,
          const QByteArray& geometry, const QString& preset_dir = {},
          bool include_subfolders = false);

} // namespace session
