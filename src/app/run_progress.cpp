// SPDX-License-Identifier: MIT
#include "app/run_progress.h"

#include "app/i18n.h"

#include <QStringList>
#include <cmath>

namespace run_progress {

// Yields the unknown estimate (rate 0, seconds_left -1) below MIN_DONE_FOR_ESTIMATE files or with
// no elapsed time. Otherwise the rate is files per second: 10 done in 4000 ms gives 2.5/s, and 40
// of 50 left gives 16 s. max(0, …) keeps seconds_left at 0 when done exceeds total.
Estimate estimate(int done, int total, qint64 elapsed_ms) {
    if (done < MIN_DONE_FOR_ESTIMATE || elapsed_ms <= 0) return {};
    const double rate = done * 1000.0 / double(elapsed_ms);
    return {rate, int(std::lround(std::max(0, total - done) / rate))};
}

// 3789 s gives h 1, m 3, s 9, so "1:03:09". 65 s gives "1:05": minutes are zero-padded only when
// hours lead.
QString duration(int seconds) {
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const QChar zero('0');
    if (h > 0) return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, zero).arg(s, 2, 10, zero);
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, zero);
}

// A negative seconds_left means estimate() had too little to go on, so only the name is shown.
QString status(const QString& name, const Estimate& estimate) {
    QStringList parts{name};
    if (estimate.seconds_left >= 0) {
        parts << i18n::tr_shown("progress_rate", QString::number(estimate.per_second, 'f', 1))
              << i18n::tr_shown("progress_left", duration(estimate.seconds_left));
    }
    return parts.join(QStringLiteral("  ·  "));
}

} // namespace run_progress
