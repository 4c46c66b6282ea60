// SPDX-License-Identifier: MIT
#include "base/file_names.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file_names {
namespace {

// Bytes of the UTF-8 sequence that starts with `lead`; 0 for a byte that cannot start one.
int _sequence_length(uchar lead) {
    // Lead bytes 0xC0 and 0xC1 would only start overlong two-byte forms, and bytes from 0xF5 would
    // go past U+10FFFF, so they get 0. Continuation bytes 0x80 to 0xBF also get 0.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes `raw`, handing each byte that is not part of valid UTF-8 to `other`.
template <typename Other> QString _decode(const QByteArray& raw, Other other) {
    QString out;
    for (qsizetype i = 0; i < raw.size();) {
        const int n = _sequence_length(uchar(raw[i]));
        // At the end of `raw`, mid() returns fewer than n bytes, and the size check below catches
        // that.
        const QByteArray sequence = raw.mid(i, n);
        // Round trip: rejects overlong forms, surrogates and cut-off sequences alike.
        const QString decoded = n > 0 ? QString::fromUtf8(sequence) : QString();
        // Example "caf\xE9": 0xE9 gives n = 3, but only one byte is left. Since 1 ≠ 3, the byte
        // goes to `other` and readable() writes "caf\xE9".
        if (n > 0 && sequence.size() == n && decoded.toUtf8() == sequence) {
            out += decoded;
            i += n;
        } else {
            // Only the bad byte is consumed, so decoding starts again at the next byte and valid
            // text right after it is kept.
            other(out, uchar(raw[i]));
            ++i;
        }
    }
    return out;
}

// Low surrogates never come out of a sequence that passes the round trip, so in a decoded string
// every unit from ESCAPE_BASE + 0x80 is an escape.
constexpr char16_t ESCAPE_BASE = 0xDC00;

} // namespace

QString readable(const QByteArray& raw) {
    return _decode(raw, [](QString& out, uchar byte) {
        out += QStringLiteral("\\x") + QString::number(byte, 16).rightJustified(2, u'0').toUpper();
    });
}

QString decode(const QByteArray& raw) {
    // Only bytes from 0x80 fail to decode, so the escapes are U+DC80 to U+DCFF.
    return _decode(raw, [](QString& out, uchar byte) { out += QChar(ESCAPE_BASE + byte); });
}

QByteArray encode(const QString& path) {
    QByteArray out;
    qsizetype plain = 0; // start of the run of text not yet encoded
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // A low surrogate after a high one is half of a real pair. For example, U+10080 is stored
        // as D800 DC80, and that DC80 must stay text.
        const bool escape = c >= ESCAPE_BASE + 0x80 && c <= ESCAPE_BASE + 0xFF &&
                            (i == 0 || !path[i - 1].isHighSurrogate());
        if (!escape) continue;
        // The text between escapes is converted in one call rather than character by character.
        out += QStringView(path).mid(plain, i - plain).toUtf8();
        out += char(c - ESCAPE_BASE);
        plain = i + 1;
    }
    return out + QStringView(path).mid(plain).toUtf8();
}

QString absolute(const QString& path) {
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path);
}

QString folder_of(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    // slash ≤ 0 covers a name in the root, where "/a" gives index 0 and so "/". A path with no
    // slash also gives "/". "/a/b" gives "/a".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString shown(const QString& path) {
    return readable(encode(path));
}

Kind kind(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(encode(path).constData(), &st) != 0) return Kind::Missing;
    if (S_ISREG(st.st_mode)) return Kind::File;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

QString open_for_reading(QFile& file, const QString& path) {
    const int fd = ::open(encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    // After a successful open, `file` owns and closes fd. On failure nothing owns it, so it is
    // closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
}

bool exists_or_link(const QString& path) {
    struct stat st {};
    // lstat does not follow the last link, so a link whose target is gone still counts.
    return !path.isEmpty() && ::lstat(encode(path).constData(), &st) == 0;
}

QStringList entries(const QString& dir, Spelling spelling) {
    QStringList names;
    DIR* d = ::opendir(encode(dir).constData());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        // d_name ends at its NUL, so the QByteArray holds the name's bytes alone.
        const QByteArray raw(e->d_name);
        if (raw == "." || raw == "..") continue;
        names << (spelling == Spelling::Exact ? decode(raw) : readable(raw));
    }
    ::closedir(d);
    return names;
}

} // namespace file_names
