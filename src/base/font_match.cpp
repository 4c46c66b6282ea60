// SPDX-License-Identifier: MIT
#include "base/font_match.h"

#include <QChar>
#include <QHash>
#include <QMutex>
#include <fontconfig/fontconfig.h>
#include <memory>

namespace font_match {
namespace {

// Deleter that calls the fontconfig destroy function given as its template argument, so each owned
// object is freed by its own function.
template <auto Release> struct Releaser {
    template <typename T> void operator()(T* p) const { Release(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, Releaser<FcPatternDestroy>>;
using CharSetPtr = std::unique_ptr<FcCharSet, Releaser<FcCharSetDestroy>>;
using FontSetPtr = std::unique_ptr<FcFontSet, Releaser<FcFontSetDestroy>>;

std::optional<Face> query(const QString& chars) {
    // Without a loaded configuration there is nothing to match against.
    if (!FcInit()) return std::nullopt;
    PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
    const CharSetPtr wanted(FcCharSetCreate());
    if (!pattern || !wanted) return std::nullopt;
    for (const char32_t c : chars.toUcs4())
        FcCharSetAddChar(wanted.get(), c);
    // With `chars` empty no charset is added, and the empty `wanted` is a subset of every face's
    // set. The first face that has a file and a charset therefore wins.
    if (!chars.isEmpty()) FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    // Configuration substitutions first, then defaults, so the pattern is complete before sorting.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // Sorted by closeness to the pattern, so the first face that has every glyph is the match.
    const FontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted) return std::nullopt;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        // A face without a file or charset cannot be checked or drawn, so it is passed over.
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch) continue;
        if (!FcCharSetIsSubset(wanted.get(), has)) continue;
        FcPatternGetString(font, FC_FAMILY, 0, &family);
        // The strings belong to `sorted` and are copied into QStrings before it is freed.
        return Face{QString::fromUtf8(reinterpret_cast<const char*>(file)),
                    QString::fromUtf8(reinterpret_cast<const char*>(family))};
    }
    return std::nullopt;
}

} // namespace

bool needs_glyph(char32_t c) {
    if (QChar::isSpace(c)) return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return false;
    default:
        return true;
    }
}

std::optional<Face> sans_serif_for(const QString& chars) {
    // The lock is dropped while query() runs, so a slow lookup does not block other threads. Two
    // threads may then query the same `chars`, and the later insert replaces the earlier answer. A
    // nullopt answer is cached too.
    static QMutex mutex;
    static QHash<QString, std::optional<Face>> answers;
    {
        const QMutexLocker lock(&mutex);
        if (const auto hit = answers.constFind(chars); hit != answers.cend()) return *hit;
    }
    std::optional<Face> face = query(chars);
    const QMutexLocker lock(&mutex);
    answers.insert(chars, face);
    return face;
}

} // namespace font_match
