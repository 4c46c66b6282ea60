// SPDX-License-Identifier: MIT
// Which installed face can draw which characters, as fontconfig sees it: the default font and
// the fallback for characters the chosen font lacks follow the same rule.
#pragma once

#include <QString>
#include <optional>

namespace font_match {

// Whether `c` needs a glyph of its own: blanks, controls, format characters and combining marks
// ride with their neighbours and never call for another face.
bool needs_glyph(char32_t c);

struct Face {
    QString path;   // the font file; a collection is drawn with its first face
    QString family; // as the font names itself
};

// The face fontconfig matches for "sans-serif" among the faces that have a glyph for every
// character of `chars` (with `chars` empty, the plain "sans-serif" match). nullopt when none
// has them all. Answers are kept for the process; safe from any thread.
std::optional<Face> sans_serif_for(const QString& chars);

} // namespace font_match
