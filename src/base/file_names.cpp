// SPDX-License-Identifier: MIT
#include "base/file_names.h"

#include <QFile>
#include <dirent.h>

namespace file_names {
namespace {

// Bytes of the UTF-8 sequence that starts with `lead`; 0 for a byte that cannot start one.
int _sequence_length(uchar lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

} // namespace

QString readable(const QByteArray& raw) {
    QString out;
    for (qsizetype i = 0; i < raw.size();) {
        const int n = _sequence_length(uchar(raw[i]));
        const QByteArray sequence = raw.mid(i, n);
        // Round trip: rejects overlong forms, surrogates and cut-off sequences alike.
        const QString decoded = n > 0 ? QString::fromUtf8(sequence) : QString();
        if (n > 0 && sequence.size() == n && decoded.toUtf8() == sequence) {
            out += decoded;
            i += n;
        } else {
            out += QStringLiteral("\\x") +
                   QString::number(uchar(raw[i]), 16).rightJustified(2, u'0').toUpper();
            ++i;
        }
    }
    return out;
}

QStringList entries(const QString& dir) {
    QStringList names;
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray raw(e->d_name);
        if (raw == "." || raw == "..") continue;
        names << readable(raw);
    }
    ::closedir(d);
    return names;
}

} // namespace file_names
