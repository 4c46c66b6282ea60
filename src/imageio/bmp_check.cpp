// SPDX-License-Identifier: MIT
#include "imageio/bmp_check.h"

#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace bmp_check {
namespace {

constexpr quint32 BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

quint32 u32(const QByteArray& d, qsizetype at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(d.constData()) + at);
}
quint16 u16(const QByteArray& d, qsizetype at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(d.constData()) + at);
}

// Walks run-length data up to its end-of-bitmap marker; false when the file ends first.
bool rle_complete(const QByteArray& d, qsizetype at, bool four_bit) {
    const auto byte = [&](qsizetype i) { return static_cast<quint8>(d[i]); };
    while (at + 2 <= d.size()) {
        const quint8 count = byte(at), value = byte(at + 1);
        at += 2;
        if (count != 0) continue; // a run: two bytes
        if (value == 0) continue; // end of line
        if (value == 1) return true;
        if (value == 2) { // delta: two more bytes
            at += 2;
            continue;
        }
        // Absolute mode: `value` pixels, padded to a 16-bit boundary.
        const qsizetype bytes = four_bit ? (value + 1) / 2 : value;
        at += bytes + (bytes & 1);
    }
    return false;
}

} // namespace

namespace {

constexpr quint32 CORE_HEADER = 12, INFO_HEADER = 40, FILE_HEADER = 14;

struct Header {
    quint32 size = 0; // of the header after the file header
    quint32 offset = 0;
    qint64 width = 0, height = 0;
    bool top_down = false;
    quint32 bits = 0, compression = BI_RGB;
};

std::optional<Header> header(const QByteArray& d) {
    if (d.size() < 26) return std::nullopt;
    Header h;
    h.offset = u32(d, 10);
    h.size = u32(d, 14);
    if (h.size == CORE_HEADER) { // OS/2 version 1
        h.width = u16(d, 18);
        h.height = u16(d, 20);
        h.bits = u16(d, 24);
        return h;
    }
    if (d.size() < 34) return std::nullopt;
    h.width = static_cast<qint32>(u32(d, 18));
    const qint64 height = static_cast<qint32>(u32(d, 22));
    h.top_down = height < 0;
    h.height = std::llabs(height);
    h.bits = u16(d, 28);
    h.compression = u32(d, 30);
    return h;
}

QString compression_name(quint32 compression) {
    switch (compression) {
    case BI_RLE8:
        return QStringLiteral("RLE8");
    case BI_RLE4:
        return QStringLiteral("RLE4");
    case BI_BITFIELDS:
        return QStringLiteral("bit fields");
    case 4:
        return QStringLiteral("JPEG");
    case 5:
        return QStringLiteral("PNG");
    case BI_ALPHABITFIELDS:
        return QStringLiteral("alpha bit fields");
    case 11:
    case 12:
    case 13:
        return QStringLiteral("CMYK");
    default:
        return QString::number(compression);
    }
}

} // namespace

std::optional<QSize> dimensions(const QByteArray& file) {
    const std::optional<Header> h = header(file);
    if (!h || h->width < 0 || h->width > INT_MAX || h->height > INT_MAX) return std::nullopt;
    return QSize(static_cast<int>(h->width), static_cast<int>(h->height));
}

QString unsupported(const QByteArray& file) {
    const std::optional<Header> h = header(file);
    if (!h) return QString();
    // OS/2 version 2 (64 bytes) and the Windows versions 4 and 5 and later; not the rare
    // 52- and 56-byte variants.
    if (h->size != CORE_HEADER && h->size != INFO_HEADER && h->size != 64 && h->size < 108)
        return QStringLiteral("unsupported BMP header of %1 bytes").arg(h->size);
    if (h->bits != 1 && h->bits != 4 && h->bits != 8 && h->bits != 16 && h->bits != 24 &&
        h->bits != 32)
        return QStringLiteral("unsupported BMP bit depth %1").arg(h->bits);
    const quint32 c = h->compression;
    const bool fits = c == BI_RGB || (c == BI_RLE8 && h->bits == 8) ||
                      (c == BI_RLE4 && h->bits == 4) ||
                      (c == BI_BITFIELDS && (h->bits == 16 || h->bits == 32));
    if (!fits) {
        const QString name = compression_name(c);
        if (c == BI_RLE8 || c == BI_RLE4 || c == BI_BITFIELDS)
            return QStringLiteral("unsupported BMP compression %1 at %2 bits per pixel")
                .arg(name)
                .arg(h->bits);
        return QStringLiteral("unsupported BMP compression %1").arg(name);
    }
    if (h->top_down && (c == BI_RLE8 || c == BI_RLE4))
        return QStringLiteral("unsupported BMP compression %1 in rows stored top-down")
            .arg(compression_name(c));
    return QString();
}

QByteArray normalised(const QByteArray& file) {
    const std::optional<Header> h = header(file);
    if (!h || h->size != CORE_HEADER || h->bits > 8 || h->offset > quint64(file.size()))
        return file;
    // The palette lies between the header and the pixel data, three bytes an entry.
    const qsizetype full = qsizetype(1) << h->bits;
    const qsizetype start = FILE_HEADER + CORE_HEADER;
    const qsizetype given = std::clamp<qsizetype>((qsizetype(h->offset) - start) / 3, 0, full);
    const QByteArray pixels = file.mid(h->offset);
    const quint32 offset = FILE_HEADER + INFO_HEADER + quint32(full) * 4;
    QByteArray out(offset, '\0');
    auto put16 = [&](qsizetype at, quint16 v) { qToLittleEndian(v, out.data() + at); };
    auto put32 = [&](qsizetype at, quint32 v) { qToLittleEndian(v, out.data() + at); };
    out[0] = 'B', out[1] = 'M';
    put32(2, offset + quint32(pixels.size()));
    put32(10, offset);
    put32(14, INFO_HEADER);
    put32(18, quint32(h->width));
    put32(22, quint32(h->height));
    put16(26, 1); // planes
    put16(28, quint16(h->bits));
    for (qsizetype i = 0; i < given; ++i)
        for (qsizetype c = 0; c < 3; ++c) // blue, green, red
            out[FILE_HEADER + INFO_HEADER + 4 * i + c] = file[start + 3 * i + c];
    return out + pixels;
}

QString missing_data(const QByteArray& d) {
    const std::optional<Header> h = header(d);
    if (!h) return QStringLiteral("truncated BMP header");
    if (h->offset > static_cast<quint64>(d.size())) return QStringLiteral("truncated BMP data");
    if (h->compression == BI_RLE8 || h->compression == BI_RLE4) {
        if (!rle_complete(d, h->offset, h->compression == BI_RLE4))
            return QStringLiteral("truncated BMP data");
        // A run codes at most 255 pixels in two bytes. Skips (delta, end of line, end of bitmap)
        // could leave any number of pixels blank, but writers code every pixel: a few hundred
        // bytes that claim millions of pixels are a decompression bomb, not a picture.
        const qint64 available = d.size() - static_cast<qint64>(h->offset);
        if (h->width > 0 && (h->width * h->height + 254) / 255 * 2 > available)
            return QStringLiteral("BMP run-length data too short for the image size");
        return QString();
    }
    if (h->compression == BI_RGB || h->compression == BI_BITFIELDS ||
        h->compression == BI_ALPHABITFIELDS) {
        // Rows that fit, by division: a forged header's stride times height can exceed 64 bits.
        const qint64 stride = (h->width * h->bits + 31) / 32 * 4;
        const qint64 available = d.size() - static_cast<qint64>(h->offset);
        if (stride > 0 && h->height > available / stride)
            return QStringLiteral("truncated BMP data");
    }
    return QString();
}

} // namespace bmp_check
