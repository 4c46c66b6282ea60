// SPDX-License-Identifier: MIT
#include "core/bmp_check.h"

#include <QtEndian>
#include <cstdlib>

namespace bmp_check {
namespace {

// These are the BMP compression codes this check knows; any other code passes unchecked.
constexpr quint32 BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// Both readers take little-endian values at a byte offset without bounds checks, so callers must
// test the size first (26 bytes for the core header, 34 for the others).
quint32 u32(const QByteArray& d, qsizetype at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(d.constData()) + at);
}
quint16 u16(const QByteArray& d, qsizetype at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(d.constData()) + at);
}

// Walks run-length data up to its end-of-bitmap marker; false when the file ends first.
bool rle_complete(const QByteArray& d, qsizetype at, bool four_bit) {
    const auto byte = [&](qsizetype i) { return static_cast<quint8>(d[i]); };
    // Each step needs a two-byte pair. A delta or an absolute run may move `at` past the end, and
    // the loop then ends with false.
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

// The pixel data offset is at byte 10 and the header size at 14. A 12-byte core header stores
// unsigned 16-bit sizes. Other headers store signed 32-bit sizes, and the absolute height is used
// so that top-down images count the same.
QString missing_data(const QByteArray& d) {
    if (d.size() < 26) return QStringLiteral("truncated BMP header");
    const quint32 offset = u32(d, 10);
    const quint32 header_size = u32(d, 14);
    qint64 width = 0, height = 0;
    quint32 bits = 0, compression = BI_RGB;
    if (header_size == 12) { // OS/2 core header
        width = u16(d, 18);
        height = u16(d, 20);
        bits = u16(d, 24);
    } else {
        if (d.size() < 34) return QStringLiteral("truncated BMP header");
        width = static_cast<qint32>(u32(d, 18));
        height = std::llabs(static_cast<qint32>(u32(d, 22)));
        bits = u16(d, 28);
        compression = u32(d, 30);
    }
    // A pixel offset past the end of the file means no pixel data is present.
    if (offset > static_cast<quint64>(d.size())) return QStringLiteral("truncated BMP data");
    if (compression == BI_RLE8 || compression == BI_RLE4)
        return rle_complete(d, offset, compression == BI_RLE4)
                   ? QString()
                   : QStringLiteral("truncated BMP data");
    if (compression == BI_RGB || compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
        // Rows are rounded up to whole 4-byte words. A 3 x 2 image at 24 bits gives (72 + 31) / 32
        // * 4 = 12 bytes per row, so with offset 54 it needs 54 + 24 = 78 bytes.
        const qint64 stride = (width * bits + 31) / 32 * 4;
        if (static_cast<qint64>(offset) + stride * height > d.size())
            return QStringLiteral("truncated BMP data");
    }
    // Other compression codes pass here, and decoding judges them.
    return QString();
}

} // namespace bmp_check
