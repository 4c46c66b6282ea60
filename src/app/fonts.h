// SPDX-License-Identifier: MIT
// The installed fonts under friendly display names, for the font boxes of the text panels.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace fonts {

struct FontEntry {
    QString name;   // display name; never reaches the engine
    QString path;   // full path of the font file, the layer's "font_path"
    QString family; // as the font names itself (first face), to draw the name in it; blank for
    QString style;  // a file that is not a loadable font
    bool operator==(const FontEntry&) const = default;
};
using FontList = QList<FontEntry>;

// "/usr/share/fonts"; on Windows the "Fonts" folder of WINDIR (or C:\Windows).
QString system_font_folder();

// The fonts of `folder`, walked recursively with the entries of each level in name order.
// Files with a ".ttf", ".ttc" or ".otf" extension (any case) count. The display name is the
// common Chinese fonts' friendly name (Chinese when `chinese`, else English), else the font's
// family and style ("DejaVu Sans Bold"; a regular style is not named), else, for a file that is
// not a loadable font, the file stem. Where fonts give the same family and style, each name ends
// in its file stem, "DejaVu Sans (DejaVuSans)"; otherwise the first file to produce a display
// name wins. Sorted with the common Chinese fonts first, then by display name in character-code
// order. A missing or unreadable folder gives an empty list.
FontList list_fonts(const QString& folder, bool chinese);

// list_fonts over the system folder. `lang` "zh" gives Chinese names, anything else English;
// without `lang` the interface language decides.
FontList list_system_fonts(const std::optional<QString>& lang = std::nullopt);

// The file name of `path` in lower case without the part from its last dot on.
QString file_stem(const QString& path);

// Initial entry of a font box: the last entry whose stem is `preferred_stem`; else the entry of
// the face fontconfig matches for "sans-serif" with glyphs for `sample` (font_match); else the
// first entry whose font has a glyph for every non-blank character of `sample`; else the first
// entry. -1 for an empty list.
int default_font_index(const FontList& fonts, const QString& preferred_stem, const QString& sample);

// Whether FreeType opens the file's first face.
bool is_loadable(const QString& font_path);

// Whether the font (first face of a collection) maps every non-blank character of `text` to a
// glyph. False for a file that is not a loadable font.
bool covers_text(const QString& font_path, const QString& text);

// The characters of `text` that need a glyph (font_match::needs_glyph) and that the font (first
// face) lacks, each once, in order. All of them for a file that is not a loadable font.
QString missing_characters(const QString& font_path, const QString& text);

} // namespace fonts
