// SPDX-License-Identifier: MIT
#include "app/run_log.h"

#include "app/i18n.h"
#include "app/i18n_detail.h"
#include "base/file_names.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <vector>

namespace run_log {
namespace {

// Causes given in fixed words; their English catalogue texts are those words, with "{n}" for
// what varies.
const char* const KNOWN_CAUSES[] = {
    "log_why_empty",        "log_why_not_image",  "log_why_no_pixels",     "log_why_too_large",
    "log_why_bmp_header",   "log_why_png_header", "log_why_png_truncated", "log_why_corrupt",
    "log_why_font_missing", "log_why_font_load",  "log_why_text_too_large",
    "log_why_overlay_missing"};

// A catalogue key, with its English text turned into an anchored pattern that recognises the same
// cause in the decoder's raw words.
struct KnownCause {
    QString key;
    QRegularExpression words;
};

// Built once, on first use. Each English text is escaped, each "{n}" becomes a (.+) capture, and
// the pattern is anchored, so the whole cause must match. A text "X {1} Y" becomes a pattern that
// captures what lies between "X " and " Y".
const std::vector<KnownCause>& known_causes() {
    static const std::vector<KnownCause> causes = [] {
        QHash<QString, QString> english;
        for (const auto& [key, text] : i18n::detail::make_english_entries())
            english.insert(key, text);
        std::vector<KnownCause> out;
        // "{n}" as QRegularExpression::escape leaves it.
        static const QRegularExpression placeholder(QStringLiteral(R"(\\\{\d\\\})"));
        for (const char* key : KNOWN_CAUSES) {
            QString pattern = QRegularExpression::escape(english.value(QString::fromLatin1(key)));
            pattern.replace(placeholder, QStringLiteral("(.+)"));
            out.push_back({QString::fromLatin1(key),
                           QRegularExpression(QRegularExpression::anchoredPattern(pattern))});
        }
        return out;
    }();
    return causes;
}

// The cause in the catalogue's words, or empty when it is not one of the known ones.
QString known_cause(const QString& cause) {
    for (const KnownCause& known : known_causes()) {
        const QRegularExpressionMatch m = known.words.match(cause);
        if (!m.hasMatch()) continue;
        QStringList parts = m.capturedTexts();
        parts.removeFirst();
        return i18n::tr_args(known.key, parts);
    }
    return {};
}

// Write, None and any other value all fall back to "log_why_write".
QString kind_key(FailureKind kind) {
    switch (kind) {
    case FailureKind::Decode:
        return QStringLiteral("log_why_decode");
    case FailureKind::Render:
        return QStringLiteral("log_why_render");
    case FailureKind::Encode:
        return QStringLiteral("log_why_encode");
    case FailureKind::Write:
    case FailureKind::None:
        break;
    }
    return QStringLiteral("log_why_write");
}

} // namespace

// The own file's prefix is removed first. Then the whole detail is tried as a known cause. Then
// the part after the first ": " is tried, keeping the other file's name in front. Failing both,
// the raw detail is wrapped in the text of the failure kind. colon > 0 ignores a detail that
// starts with ": ".
QString reason(const JobOutcome& outcome) {
    QString detail = outcome.detail;
    // The decoders name the file; the line names it already.
    const QString own = outcome.source + QStringLiteral(": ");
    if (detail.startsWith(own)) detail.remove(0, own.size());
    if (const QString words = known_cause(detail); !words.isEmpty()) return words;
    // Another file's cause (a font, an overlay image): its name, then the cause.
    if (const qsizetype colon = detail.indexOf(QStringLiteral(": ")); colon > 0) {
        const QString words = known_cause(detail.mid(colon + 2));
        if (!words.isEmpty()) return detail.left(colon + 2) + words;
    }
    return i18n::tr(kind_key(outcome.kind), detail);
}

// An empty source skips the prefix strip; Warnings passes one.
QString decode_reason(const QString& source, const QString& detail) {
    QString cause = detail;
    if (const QString own = source + QStringLiteral(": ");
        !source.isEmpty() && cause.startsWith(own))
        cause.remove(0, own.size());
    // The callers say "cannot read" already; an unknown cause stays as the decoder gave it.
    const QString words = known_cause(cause);
    return words.isEmpty() ? cause : words;
}

// Gives the shown source name, " :: ", then the reason.
QString failure(const JobOutcome& outcome) {
    return file_names::shown(outcome.source) + QStringLiteral(" :: ") + reason(outcome);
}

// A cancelled job, or any other status, gives an empty text.
QString line(const JobOutcome& outcome) {
    const QString name = QFileInfo(file_names::shown(outcome.source)).fileName();
    switch (outcome.status) {
    case JobStatus::Written:
        return i18n::tr(QStringLiteral("log_ok"), name);
    case JobStatus::Skipped:
        return i18n::tr(QStringLiteral("log_skip"), name);
    case JobStatus::Failed:
        return i18n::tr(QStringLiteral("log_fail"), failure(outcome));
    case JobStatus::Cancelled:
        break;
    }
    return {};
}

QString headline(const RunSummary& s) {
    return i18n::tr(QStringLiteral("log_done"), s.total, s.written, s.failed);
}

// The cancelled count uses "log_not_run" when the run itself failed, and "log_not_processed"
// otherwise. Counts of zero add no line.
QStringList counts(const RunSummary& s) {
    QStringList lines;
    if (s.cancelled > 0)
        lines << i18n::tr(s.run_error.isEmpty() ? QStringLiteral("log_not_processed")
                                                : QStringLiteral("log_not_run"),
                          s.cancelled);
    if (s.skipped > 0) lines << i18n::tr(QStringLiteral("log_skipped_count"), s.skipped);
    return lines;
}

// Gives one line per failed job, in the summary's order, and the run's own error last.
QStringList failures(const RunSummary& s) {
    const QString prefix = i18n::tr(QStringLiteral("log_err_detail"));
    QStringList lines;
    for (const JobOutcome& outcome : s.failures)
        lines << prefix + failure(outcome);
    if (!s.run_error.isEmpty())
        lines << prefix + i18n::tr(QStringLiteral("log_batch_err")) + s.run_error;
    return lines;
}

// The cancelled message is used when the caller says so or when any job was left undone. The extra
// count lines follow, one per line.
QString box_text(const RunSummary& s, bool cancelled) {
    const QString key = cancelled || s.cancelled > 0 ? QStringLiteral("dlg_cancelled_msg")
                                                     : QStringLiteral("dlg_done_msg");
    const QString totals = i18n::tr(key, s.total, s.written, s.failed);
    const QStringList extra = counts(s);
    return extra.isEmpty() ? totals : totals + u'\n' + extra.join(u'\n');
}

} // namespace run_log
