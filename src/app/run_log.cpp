// SPDX-License-Identifier: MIT
#include "app/run_log.h"

#include "app/i18n.h"

#include <QFileInfo>

namespace run_log {
namespace {

int _failed(const RunSummary& s) {
    return s.failed + (s.run_error.isEmpty() ? 0 : 1);
}

} // namespace

QString failure(const JobOutcome& outcome) {
    return outcome.source + QStringLiteral(" :: ") + outcome.detail;
}

QString line(const JobOutcome& outcome) {
    const QString name = QFileInfo(outcome.source).fileName();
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
    return i18n::tr(QStringLiteral("log_done"), s.total, s.written, _failed(s));
}

QStringList counts(const RunSummary& s) {
    QStringList lines;
    if (s.cancelled > 0) lines << i18n::tr(QStringLiteral("log_not_processed"), s.cancelled);
    if (s.skipped > 0) lines << i18n::tr(QStringLiteral("log_skipped_count"), s.skipped);
    return lines;
}

QStringList failures(const RunSummary& s) {
    const QString prefix = i18n::tr(QStringLiteral("log_err_detail"));
    QStringList lines;
    for (const JobOutcome& outcome : s.failures)
        lines << prefix + failure(outcome);
    if (!s.run_error.isEmpty())
        lines << prefix + i18n::tr(QStringLiteral("log_batch_err")) + s.run_error;
    return lines;
}

QString box_text(const RunSummary& s, bool cancelled) {
    const QString key = cancelled || s.cancelled > 0 ? QStringLiteral("dlg_cancelled_msg")
                                                     : QStringLiteral("dlg_done_msg");
    const QString totals = i18n::tr(key, s.total, s.written, _failed(s));
    const QStringList extra = counts(s);
    return extra.isEmpty() ? totals : totals + u'\n' + extra.join(u'\n');
}

} // namespace run_log
