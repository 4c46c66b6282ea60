// SPDX-License-Identifier: MIT
#include "imageio/image_header.h"

#include "base/file_names.h"
#include "imageio/bmp_check.h"
#include "imageio/image_formats.h"
#include "imageio/image_io.h"
#include "imageio/tiff_bytes.h"
#include "imageio/vips_glue.h"

#include <QFile>
#include <map>

namespace image_header {

using tiff_bytes::u16;
using tiff_bytes::u32;

// Reads the orientation tag from IFD0 of an EXIF TIFF block, the bytes after "Exif\0\0", with
// offsets counted from the block's first byte. Only classic TIFF (magic 42) in either byte order
// is accepted. nullopt marks a block too damaged to trust, while a sound block without the tag
// gives 1.
std::optional<int> exif_orientation(const QByteArray& tiff) {
    const auto* d = reinterpret_cast<const uchar*>(tiff.constData());
    const qsizetype n = tiff.size();
    if (n < 8) return std::nullopt;
    const bool big = d[0] == 'M' && d[1] == 'M';
    if (!big && !(d[0] == 'I' && d[1] == 'I')) return std::nullopt;
    if (u16(d + 2, big) != 42) return std::nullopt;
    // 64-bit offsets: a directory offset near 2^32 must not wrap into the block.
    const qint64 ifd = u32(d + 4, big);
    // The two-byte entry count must lie inside the block: with n = 100, an offset of 99 is
    // refused.
    if (ifd < 8 || ifd + 2 > n) return std::nullopt;
    const qint64 entries = u16(d + ifd, big);
    // All entries, 12 bytes each, must fit before any is read. There are at most 65535 of them, so
    // the product cannot overflow.
    if (ifd + 2 + 12 * entries > n) return std::nullopt;
    for (qint64 i = 0; i < entries; ++i) {
        const uchar* e = d + ifd + 2 + 12 * i;
        if (u16(e, big) != 0x0112) continue;
        // SHORT, one value, held in the entry itself.
        if (u16(e + 2, big) != 3 || u32(e + 4, big) != 1) return std::nullopt;
        const int value = u16(e + 8, big);
        // An out-of-range value counts as upright, as image_formats::orientation also treats it.
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// Walks the marker segments after SOI, each a marker and a big-endian length, without touching
// pixels. nullopt means this quick walk cannot decide. Otherwise it returns the EXIF orientation
// found before the first scan, or 1.
std::optional<int> jpeg_orientation(QIODevice& file) {
    if (!file.seek(2)) return std::nullopt; // after SOI
    std::optional<int> found;
    for (;;) {
        const QByteArray head = file.read(4);
        if (head.size() < 4 || uchar(head[0]) != 0xFF) return std::nullopt;
        const uchar marker = uchar(head[1]);
        // Fill bytes and segments without a length are rare enough to leave to the library.
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            return std::nullopt;
        // The scan or the end. libjpeg reads segments up to the first scan, so an EXIF block
        // after the frame header counts too.
        if (marker == 0xDA || marker == 0xD9) return found.value_or(1);
        const int length = (uchar(head[2]) << 8) | uchar(head[3]);
        // The length counts its own two bytes, so a value below 2 cannot be a segment.
        if (length < 2) return std::nullopt;
        if (marker == 0xE1) {
            // Every APP1 body is read, EXIF or not, and reading it moves the file past the
            // segment.
            const QByteArray body = file.read(length - 2);
            if (body.size() != length - 2) return std::nullopt;
            if (body.startsWith(QByteArrayLiteral("Exif\0\0"))) {
                if (found) return std::nullopt; // two EXIF blocks: leave it to the library
                found = exif_orientation(body.mid(6));
                if (!found) return std::nullopt;
            }
        } else {
            // A segment running past the end is not sound either.
            const qint64 next = file.pos() + length - 2;
            if (next > file.size() || !file.seek(next)) return std::nullopt;
        }
    }
}

// Follows IFD0's next-directory pointer to IFD1 and cuts out the JPEG that its offset (0x0201) and
// length (0x0202) tags point at, as LONG or SHORT. A failed bound gives an empty array. A repeated
// tag's last value wins, and a tag of another type stores -1, which the final check refuses.
QByteArray exif_thumbnail(const QByteArray& tiff) {
    const auto* d = reinterpret_cast<const uchar*>(tiff.constData());
    const qint64 n = tiff.size();
    if (n < 8) return {};
    const bool big = d[0] == 'M' && d[1] == 'M';
    if ((!big && !(d[0] == 'I' && d[1] == 'I')) || u16(d + 2, big) != 42) return {};
    const qint64 ifd0 = u32(d + 4, big);
    if (ifd0 < 8 || ifd0 + 2 > n) return {};
    const qint64 entries0 = u16(d + ifd0, big);
    // IFD0's four-byte next-directory offset follows its entries: with ifd0 = 8 and 5 entries, it
    // sits at 8 + 2 + 60 = 70.
    const qint64 next_at = ifd0 + 2 + 12 * entries0;
    if (next_at + 4 > n) return {};
    const qint64 ifd1 = u32(d + next_at, big);
    if (ifd1 < 8 || ifd1 + 2 > n) return {};
    const qint64 entries1 = u16(d + ifd1, big);
    if (ifd1 + 2 + 12 * entries1 > n) return {};
    qint64 offset = -1, length = -1;
    for (qint64 i = 0; i < entries1; ++i) {
        const uchar* e = d + ifd1 + 2 + 12 * i;
        const int tag = u16(e, big);
        if (tag != 0x0201 && tag != 0x0202) continue;
        if (u32(e + 4, big) != 1) return {};
        const int type = u16(e + 2, big);
        const qint64 value = type == 4 ? qint64(u32(e + 8, big)) : type == 3 ? u16(e + 8, big) : -1;
        (tag == 0x0201 ? offset : length) = value;
    }
    // With n = 5000, offset 600 and length 4500, the thumbnail would end at 5100, past the block,
    // so nothing is returned.
    if (offset < 8 || length <= 0 || offset + length > n) return {};
    return tiff.mid(offset, length);
}

// Makes the same walk as jpeg_orientation but also gathers the frame size and component count (a
// later frame header overwrites an earlier one), the EXIF orientation and thumbnail, and the ICC
// chunks. Returns nullopt on anything unsound, or when the scan comes before any frame header.
std::optional<JpegHead> jpeg_head(QIODevice& file) {
    if (!file.seek(2)) return std::nullopt; // after SOI
    JpegHead head;
    bool exif_seen = false;
    // A profile is split over APP2 segments, numbered 1 to their count.
    std::map<int, QByteArray> icc_chunks;
    int icc_count = 0;
    bool icc_sound = true;
    for (;;) {
        const QByteArray marker_bytes = file.read(4);
        if (marker_bytes.size() < 4 || uchar(marker_bytes[0]) != 0xFF) return std::nullopt;
        const uchar marker = uchar(marker_bytes[1]);
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            return std::nullopt;
        if (marker == 0xDA || marker == 0xD9) {
            if (!head.stored.isValid()) return std::nullopt;
            // The profile is joined only when every chunk was sound and all of them arrived; the
            // map orders them by sequence number. Otherwise icc stays true with icc_bytes empty:
            // with count 3 and only chunks 1 and 3, the sizes 2 and 3 differ.
            if (icc_sound && int(icc_chunks.size()) == icc_count)
                for (const auto& [seq, chunk] : icc_chunks)
                    head.icc_bytes += chunk;
            return head;
        }
        const int length = (uchar(marker_bytes[2]) << 8) | uchar(marker_bytes[3]);
        if (length < 2) return std::nullopt;
        // Frame headers: every SOFn but the huffman, arithmetic-conditioning and restart markers.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (marker == 0xE1 || marker == 0xE2 || frame) {
            const QByteArray body = file.read(length - 2);
            if (body.size() != length - 2) return std::nullopt;
            const auto* b = reinterpret_cast<const uchar*>(body.constData());
            if (frame) {
                if (body.size() < 6) return std::nullopt;
                // The frame header holds the sample precision, then height and width in big-endian
                // order, then the number of components.
                head.stored = QSize(u16(b + 3, true), u16(b + 1, true));
                head.components = b[5];
            } else if (marker == 0xE2) {
                const QByteArray tag = QByteArrayLiteral("ICC_PROFILE\0");
                if (body.startsWith(tag)) {
                    head.icc = true;
                    const qsizetype at = tag.size();
                    // A body too short for the two bytes gives 0, which fails the test below.
                    const int seq = body.size() >= at + 2 ? b[at] : 0;
                    const int count = body.size() >= at + 2 ? b[at + 1] : 0;
                    if (seq < 1 || seq > count || (icc_count && count != icc_count) ||
                        icc_chunks.count(seq))
                        icc_sound = false;
                    else
                        icc_chunks[seq] = body.mid(at + 2);
                    // This is kept even from a refused chunk, so later chunks are measured against
                    // the last count seen.
                    icc_count = count;
                }
            } else if (body.startsWith(QByteArrayLiteral("Exif\0\0"))) {
                if (exif_seen) return std::nullopt; // two EXIF blocks: leave it to the library
                exif_seen = true;
                const std::optional<int> o = exif_orientation(body.mid(6));
                if (!o) return std::nullopt;
                head.orientation = *o;
                // Empty when IFD1 holds no usable thumbnail; the caller checks that it starts like
                // a JPEG.
                head.thumbnail = exif_thumbnail(body.mid(6));
            }
        } else {
            const qint64 next = file.pos() + length - 2;
            if (next > file.size() || !file.seek(next)) return std::nullopt;
        }
    }
}

// Any failure gives 1: a file that does not open, an unknown format, or BMP. A JPEG is tried by
// its marker segments first. Only when that walk declines is the header opened in libvips, with no
// failure level.
int orientation(const QString& path) {
    QFile file;
    if (!file_names::open_for_reading(file, path).isEmpty()) return 1;
    const std::optional<image_formats::Format> format = image_formats::sniff(file.read(16));
    if (!format || *format == image_formats::Format::Bmp) return 1;
    // Lists of hundreds of photos are probed on the GUI thread, and opening a JPEG in the image
    // library costs a millisecond; its marker segments alone take a few microseconds.
    if (*format == image_formats::Format::Jpeg)
        if (const std::optional<int> quick = jpeg_orientation(file)) return *quick;
    // Closed before libvips opens the same path on its own.
    file.close();
    try {
        // Only the header is read.
        return image_formats::orientation(image_formats::open_lazily(
            *format, vips::VSource::new_from_file(file_names::encode(path).constData()),
            VIPS_FAIL_ON_NONE));
    } catch (const vips::VError&) {
        vips_glue::drop_error();
        return 1;
    }
}

// Orientations 5 to 8 turn the picture a quarter turn, with or without a flip, so width and height
// swap.
QSize upright_size(const QString& path, QSize stored) {
    return orientation(path) >= 5 ? stored.transposed() : stored;
}

std::optional<QSize> decoded_size(const QString& path) {
    QFile file;
    if (!file_names::open_for_reading(file, path).isEmpty()) return std::nullopt;
    const QByteArray head = file.read(64); // more than a BMP's sizes need
    const std::optional<image_formats::Format> format = image_formats::sniff(head);
    if (!format) return std::nullopt;
    // A BMP's size comes from its header bytes alone, because libvips has no BMP loader. An empty
    // size gives nullopt.
    if (*format == image_formats::Format::Bmp) {
        const std::optional<QSize> size = bmp_check::dimensions(head);
        return size && !size->isEmpty() ? size : std::nullopt;
    }
    file.close();
    try {
        const vips::VImage header = image_formats::open_lazily(
            *format, vips::VSource::new_from_file(file_names::encode(path).constData()),
            VIPS_FAIL_ON_NONE);
        const QSize stored(header.width(), header.height());
        // Applies the same quarter-turn rule as upright_size, using the orientation the loader
        // read.
        return image_formats::orientation(header) >= 5 ? stored.transposed() : stored;
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace image_header
