// SPDX-License-Identifier: MIT
// A preset: the four layers of a run and its output settings (no folder) in one JSON file, so
// that a run set up in the window can be repeated there or by tessarin-cli.
//
//   {"layers": {"text_watermark": {...}, ...},   the object that --params reads
//    "output": {"naming": "suffix", "format": "jpeg", "quality": 90, "dup_policy": "rename",
//               "keep_metadata": true, "strip_gps": true,
//               "resize": "long:2048",                  resize only when not none
//               "copyright": "© 2026 Studio", "artist": "Ana Lima",   each only when set
//               "keep_structure": true}}               only when set
//
// Reading fits values into the panels' controls: a number outside its control's range is clamped
// and a text over its length limit is cut (each reported as an Adjustment). A member nobody
// reads (a misspelt layer kind, key or output setting) is left out and reported as Unknown; the
// window logs it, every other reader refuses the file. A wrong type or an unknown identifier
// ("position": "xx") raises PresetError, naming the field.
#pragma once

#include "model/output_options.h"
#include "model/overlay_params.h"
#include "model/params_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace preset {

class PresetError : public params_json::ParamsError {
public:
    using params_json::ParamsError::ParamsError;
};

// Output settings of a preset; a member that is absent keeps the reader's default.
struct OutputPart {
    std::optional<QString> naming;
    std::optional<QString> format;
    std::optional<int> quality;
    std::optional<QString> dup_policy;
    std::optional<resize_spec::Resize> resize;
    std::optional<bool> keep_metadata;
    std::optional<bool> strip_gps;
    std::optional<bool> keep_structure;
    std::optional<QString> copyright;
    std::optional<QString> artist;
};

// A value brought into its control's range ("layers.text_watermark.font_size", "500", "200"),
// or with `cut` a text cut to its limit (given and used are then lengths in code points).
struct Adjustment {
    QString field;
    QString given;
    QString used;
    bool cut = false;
};

// A member that no reader knows, by its path in the file ("layers.text_watermrk",
// "layers.text_watermark.colour", "output.xyz").
struct Unknown {
    QString field;
    bool layer_kind = false; // a member of "layers" that names no layer kind
    // "layers.text_watermrk: unknown layer kind", "output.xyz: unknown key".
    QString message() const;
};

struct Preset {
    OverlayParams layers; // only the fields the file sets
    OutputPart output;
    std::vector<Adjustment> adjustments;
    std::vector<Unknown> unknown; // left out, in the file's order
};

// One key of a layer's record as a panel edits it. Numbers run from min to max (colour and
// custom position per component); a text has at most max_chars code points (0: no limit).
struct Control {
    const char* key;
    double min = 0;
    double max = 0;
    int max_chars = 0;
};
// The keys a panel of `kind` edits, in its record's order.
const std::vector<Control>& controls(OverlayKind kind);

// The window's output settings at start: suffix, original, quality 90, rename.
output_options::OutputOptions default_output();

// True for an object with a "layers" or an "output" member; a plain layers object has neither.
bool is_preset(const QJsonObject& json);

Preset from_json(const QJsonObject& json);
// The layers as params_json writes them, and the output settings without the folder.
QJsonObject to_json(const OverlayParams& layers, const output_options::OutputOptions& output);

// The window's reader: a preset, or a plain layers object read as a preset without output part.
// PresetError names the file (unreadable, not JSON, not an object, or a bad field).
Preset load(const QString& path);

// What --params reads: a preset (PresetError for an Unknown member), or a plain layers object
// read strictly as parameter files always were (unknown keys raise, nothing is clamped).
Preset load_params_file(const QString& path);

// Writes the whole file or nothing (an existing file stays as it was on failure); PresetError
// carries the system's error text.
void save(const QString& path, const OverlayParams& layers, const output_options::OutputOptions& output);

} // namespace preset
