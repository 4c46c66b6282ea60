// SPDX-License-Identifier: MIT
#include "imageio/bmp_check.h"

#include <QtEndian>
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

struct Header {
    quint32 offset = 0;
    qint64 width = 0, height = 0;
    quint32 bits = 0, compression = BI_RGB;
};

std::optional<Header> header(const QByteArray& d) {
    if (d.size() < 26) return std::nullopt;
    Header h;
    h.offset = u32(d, 10);
    if (u32(d, 14) == 12) { // OS/2 core header
        h.width = u16(d, 18);
        h.height = u16(d, 20);
        h.bits = u16(d, 24);
        return h;
    }
    if (d.size() < 34) return std::nullopt;
    h.width = static_cast<qint32>(u32(d, 18));
    h.height = std::llabs(static_cast<qint32>(u32(d, 22))); // negative: rows stored top-down
    h.bits = u16(d, 28);
    h.compression = u32(d, 30);
    return h;
}

} // namespace

std::optional<QSize> dimensions(const QByteArray& file) {
    const std::optional<Header> h = header(file);
    if (!h || h->width < 0 || h->width > INT_MAX || h->height > INT_MAX) return std::nullopt;
    return QSize(static_cast<int>(h->width), static_cast<int>(h->height));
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
