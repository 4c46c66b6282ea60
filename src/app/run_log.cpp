// SPDX-License-Identifier: MIT
#include "app/run_log.h"

#include "app/i18n.h"

#include <QFileInfo>

namespace run_log {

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

QStringList summary(const RunSummary& s) {
    const int failed = s.failed + (s.run_error.isEmpty() ? 0 : 1);
    QStringList lines{i18n::tr(QStringLiteral("log_done"), s.total, s.written, failed)};
    for (const JobOutcome& outcome : s.failures)
        lines << i18n::tr(QStringLiteral("log_err_detail")) + failure(outcome);
    if (!s.run_error.isEmpty())
        lines << i18n::tr(QStringLiteral("log_err_detail")) +
                     i18n::tr(QStringLiteral("log_batch_err")) + s.run_error;
    return lines;
}

} // namespace run_log
