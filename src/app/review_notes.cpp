// SPDX-License-Identifier: MIT
#include "app/review_notes.h"

#include "app/i18n.h"
#include "app/run_log.h"
#include "app/run_settings.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace review_notes {

// New gives an empty text. Renamed passes only the target's file name, not its folder.
// taken_in_run picks the wording for a name another photo of the run took, rather than for a file
// already on disk.
QString fate(const planned_names::Named& n) {
    using planned_names::Fate;
    const QString saved_as = n.target ? QFileInfo(*n.target).fileName() : QString();
    switch (n.fate) {
    case Fate::New:
        return {};
    case Fate::Replaces:
        return i18n::tr("rv_replaces");
    case Fate::Renamed:
        return i18n::tr(n.taken_in_run ? "rv_taken_renamed" : "rv_exists_renamed", saved_as);
    case Fate::Skipped:
        return i18n::tr(n.taken_in_run ? "rv_taken_skipped" : "rv_exists_skipped");
    case Fate::Failed:
        return i18n::tr("naming_example_empty");
    }
    return {};
}

// An unreadable photo gives only that one line. Otherwise the render's error comes first, then the
// off-photo line, then the font warnings per text layer. The cache key joins kind, font path and
// content with NUL characters. The lock is held while glyph_warnings runs, so concurrent calls
// wait on it.
QStringList Warnings::of(const Rendered& r) {
    QStringList lines;
    if (r.unreadable) {
        lines << (r.error.isEmpty()
                      ? i18n::tr("pv_unreadable")
                      : i18n::tr("tip_unreadable", run_log::decode_reason({}, r.error)));
        return lines;
    }
    if (!r.error.isEmpty()) lines << r.error;
    if (r.off_photo) lines << i18n::tr("pv_off_photo");
    for (const auto& [kind, p] : r.layers) {
        if (!run_settings::draws_text(p) || !p.font_path) continue;
        const QString key = kind_id(kind) + QChar(0) + *p.font_path + QChar(0) + *p.content;
        QMutexLocker lock(&_mutex);
        auto it = _glyphs.find(key);
        if (it == _glyphs.end())
            it = _glyphs.insert(key, run_settings::glyph_warnings({{kind, p}}));
        lines << *it;
    }
    return lines;
}

} // namespace review_notes
