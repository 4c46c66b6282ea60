// SPDX-License-Identifier: MIT
// The installed fonts under friendly display names, for the font boxes of the text panels.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace fonts {

struct FontEntry {
    QString name; // display name; never reaches the engine
    QString path; // full path of the font file, the layer's "font_path"
    bool operator==(const FontEntry&) const = default;
};
using FontList = QList<FontEntry>;

// "/usr/share/fonts"; on Windows the "Fonts" folder of WINDIR (or C:\Windows).
QString system_font_folder();

// The fonts of `folder`, walked recursively with the entries of each level in name order.
// Files with a ".ttf", ".ttc" or ".otf" extension (any case) count; the first file to produce a
// display name wins. Sorted with the common Chinese fonts first, then by display name in
// character-code order. Chinese names when `chinese`, else English ones. A missing or unreadable
// folder gives an empty list.
FontList list_fonts(const QString& folder, bool chinese);

// list_fonts over the system folder. `lang` "zh" gives Chinese names, anything else English;
// without `lang` the interface language decides.
FontList list_system_fonts(const std::optional<QString>& lang = std::nullopt);

// The file name of `path` in lower case without the part from its last dot on.
QString file_stem(const QString& path);

// Initial entry of a font box: the last entry whose stem is `preferred_stem`; else the first
// entry whose font has a glyph for every non-blank character of `sample`; else the first entry.
// -1 for an empty list.
int default_font_index(const FontList& fonts, const QString& preferred_stem, const QString& sample);

// Whether the font (first face of a collection) maps every non-blank character of `text` to a
// glyph. False for a file that is not a loadable font.
bool covers_text(const QString& font_path, const QString& text);

} // namespace fonts
