// SPDX-License-Identifier: MIT
// One meaning for a run's layers, whichever route starts the run (the window's Start, the CLI's
// render, block, batch and plan, a planned shard): the same defaults filled in, and the same
// files checked once, before the first photo, so that no route writes a photo without a layer
// it was asked for.
#pragma once

#include "app/fonts.h"
#include "model/overlay_params.h"
#include "model/params_json.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace run_settings {

// A file that an enabled layer needs and cannot have.
struct MissingFile {
    QString field;  // "sticker.path", "text_watermark.font_path"
    QString path;   // as given; empty when no font was given and none is installed
    QString reason; // "not found", "not readable", "not a font", "no font installed"
    // "sticker.path: not found: logo-typo.png".
    QString message() const;
};

class SettingsError : public params_json::ParamsError {
public:
    explicit SettingsError(MissingFile file);
    MissingFile missing;
};

// The font file stem a text panel starts with when it is installed: "msyh" for the text
// watermark, "simhei" for the free text.
QString preferred_font_stem(OverlayKind kind);

// The font a text layer without "font_path" is drawn with: the initial entry of its panel's font
// box (fonts::default_font_index with the notice of the interface language). Empty for an empty
// list.
QString default_font(OverlayKind kind, const fonts::FontList& fonts);

// Whether the layer is enabled and has text that is not blank (before tokens are filled in).
bool draws_text(const LayerParams& p);

// The default font for each present text layer that draws text without a font (an empty
// "font_path" counts as none). `list_fonts` is called only when a layer needs it.
OverlayParams with_defaults(OverlayParams layers,
                            const std::function<fonts::FontList()>& list_fonts = [] {
                                return fonts::list_system_fonts();
                            });

// The first file that an enabled layer needs and cannot read, in compositing order: an overlay
// image's "path" (when not empty), a text layer's font (when it draws text).
std::optional<MissingFile> missing_file(const OverlayParams& layers);

// with_defaults and then missing_file, raising SettingsError for a missing file.
OverlayParams resolve(OverlayParams layers);

// The layers of a file as the panels must show them to mean what they mean to a run, where a
// panel's starting value differs from the engine's: a kind the file lacks is only disabled, a
// present layer without "enabled" is enabled, one without "content" has none, and "custom"
// without a custom position is grid placement. Every other key the file leaves out takes the
// panel's starting value, which is the engine's default.
OverlayParams spelled_out(const OverlayParams& file);

// One line per enabled text layer whose font lacks characters of its text, in the interface
// language: "text_watermark: The font has no 中文: drawn with Noto Sans CJK SC".
QStringList glyph_warnings(const OverlayParams& layers);

} // namespace run_settings
