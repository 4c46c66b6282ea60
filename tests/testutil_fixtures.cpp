// SPDX-License-Identifier: MIT
#include "testutil_fixtures.h"
#include "testutil_engine.h"

#include "imageio/vips_include.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>

namespace testutil {

// The BMP case goes straight to Qt's writer; every other extension is first converted to RGBA8888,
// so libvips always gets four packed 8-bit bands, whatever format `image` had.
bool write_fixture(const QString& path, const QImage& image) {
    if (QFileInfo(path).suffix().toLower() == "bmp") return image.save(path, "BMP");
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    try {
        // The vips image wraps the bytes of `rgba`, so `rgba` has to stay alive until the write
        // below has run; the sRGB interpretation makes libvips treat the fourth band as alpha.
        const vips::VImage v =
            vips::VImage::new_from_memory(const_cast<uchar*>(rgba.constBits()),
                                          size_t(rgba.sizeInBytes()), rgba.width(), rgba.height(),
                                          4, VIPS_FORMAT_UCHAR)
                .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        // JPEG holds no alpha, so a .jpg or .jpeg path gets only bands 0 to 2; any other extension
        // gets all four bands, and libvips picks the saver from the extension.
        const bool jpeg = path.endsWith(".jpg", Qt::CaseInsensitive) ||
                          path.endsWith(".jpeg", Qt::CaseInsensitive);
        (jpeg ? v.extract_band(0, vips::VImage::option()->set("n", 3)) : v)
            .write_to_file(QFile::encodeName(path).constData());
        return true;
    } catch (const vips::VError&) {
        return false;
    }
}

// The fill goes into a fresh RGBA image, so its alpha is kept; for example, a 10 x 8 fill written
// to "a.png" becomes a four-band PNG.
bool write_fixture(const QString& path, int w, int h, QColor fill) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(fill);
    return write_fixture(path, image);
}

QByteArray jpeg_bytes(const vips::VImage& image, vips::VOption* options) {
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(".jpg", &buffer, &size, options);
    // libvips allocated the encoded buffer, so its bytes are copied into the array before g_free
    // releases it; the result then owns its data.
    QByteArray out(static_cast<const char*>(buffer), qsizetype(size));
    g_free(buffer);
    return out;
}

QByteArray read_bytes(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file does.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString write_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed open and a short write both end the whole test binary through qFatal, so no test
    // goes on with a partial fixture.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString sniff_format(const QByteArray& bytes) {
    // Only the leading bytes decide. A WEBP is recognised by the RIFF form type at bytes 8 to 11,
    // then called lossy when a "VP8 " chunk tag appears anywhere in the data, and lossless
    // otherwise. Anything else, an empty array included, gives an empty string.
    if (bytes.startsWith("\xFF\xD8\xFF")) return "jpeg";
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) return "png";
    if (bytes.startsWith("BM")) return "bmp";
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return bytes.contains("VP8 ") ? "webp-lossy" : "webp-lossless";
    return {};
}

QStringList png_chunks(const QByteArray& bytes) {
    QStringList types;
    // The loop starts past the 8-byte signature. Each chunk is a 4-byte big-endian length, a
    // 4-byte type, the data and a 4-byte CRC, so the next chunk starts 12 + length further on. The
    // loop stops once fewer than 12 bytes remain.
    for (qsizetype at = 8; at + 12 <= bytes.size();) {
        const qsizetype length = qsizetype(quint8(bytes[at])) << 24 |
                                 qsizetype(quint8(bytes[at + 1])) << 16 |
                                 qsizetype(quint8(bytes[at + 2])) << 8 | quint8(bytes[at + 3]);
        types << QString::fromLatin1(bytes.mid(at + 4, 4));
        at += 12 + length;
    }
    return types;
}

int jpeg_dc_quant(const QByteArray& bytes) {
    // Marker FF DB, two length bytes, the precision/table byte, then the 64 values.
    const qsizetype at = bytes.indexOf("\xFF\xDB");
    // Offset at + 5 is the first table value. The result is -1 when no FF DB pair exists or when
    // the array ends at or before that offset.
    return at < 0 || at + 5 >= bytes.size() ? -1 : quint8(bytes[at + 5]);
}

vips::VImage decode_written(const QString& path) {
    // Every format except BMP is decoded by libvips, with the bands it was stored with.
    if (QFileInfo(path).suffix().toLower() != "bmp")
        return vips::VImage::new_from_file(QFile::encodeName(path).constData());
    // On the BMP route the image is forced to three 8-bit bands, so any alpha is dropped.
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB888);
    // Qt pads rows to four bytes; libvips wants them packed.
    QByteArray packed;
    for (int y = 0; y < image.height(); ++y)
        packed.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 3);
    // copy_memory gives the result pixels of its own, which it needs because `packed` goes out of
    // scope on return.
    return vips::VImage::new_from_memory(packed.data(), size_t(packed.size()), image.width(),
                                         image.height(), 3, VIPS_FORMAT_UCHAR)
        .copy_memory();
}

QByteArray exif_block(bool big, const QByteArray& make, const QByteArray& model,
                      const QByteArray& date_time, const QByteArray& original,
                      const QByteArray& lens) {
    // The 8-byte TIFF header: the byte-order mark, the magic number 42, and offset 8 for the first
    // directory, which follows the header directly.
    QByteArray out(8, '\0');
    // Both writers follow `big`, so one layout serves both "II" and "MM".
    auto put16 = [&](int at, quint16 v) {
        if (big)
            qToBigEndian(v, out.data() + at);
        else
            qToLittleEndian(v, out.data() + at);
    };
    auto put32 = [&](int at, quint32 v) {
        if (big)
            qToBigEndian(v, out.data() + at);
        else
            qToLittleEndian(v, out.data() + at);
    };
    out[0] = out[1] = big ? 'M' : 'I';
    put16(2, 42);
    put32(4, 8);
    struct Entry {
        quint16 tag;
        QByteArray text; // ASCII with its NUL; empty for the pointer
    };
    // Directories first, texts after them; the pointer is patched once the EXIF IFD's place is
    // known.
    const QList<Entry> first{
        {0x010F, make + '\0'}, {0x0110, model + '\0'}, {0x0132, date_time + '\0'}, {0x8769, {}}};
    const QList<Entry> exif{{0x9003, original + '\0'}, {0xA434, lens + '\0'}};
    // A directory is a 2-byte count, 12 bytes per entry and a 4-byte next offset. With 4 entries
    // the first directory spans 8 to 62, so exif_at = 62; the two EXIF entries then end at data_at
    // = 92, where the long texts begin.
    const int first_at = 8, exif_at = first_at + 2 + 12 * int(first.size()) + 4;
    int data_at = exif_at + 2 + 12 * int(exif.size()) + 4;
    out.resize(data_at);
    auto write_dir = [&](int at, const QList<Entry>& entries) {
        put16(at, quint16(entries.size()));
        for (int i = 0; i < entries.size(); ++i) {
            const int e = at + 2 + 12 * i;
            put16(e, entries[i].tag);
            if (entries[i].text.isEmpty()) { // the EXIF pointer
                // Type 4 (LONG), count 1, value exif_at: this entry points the reader to the EXIF
                // directory.
                put16(e + 2, 4);
                put32(e + 4, 1);
                put32(e + 8, quint32(exif_at));
                continue;
            }
            // Type 2 is ASCII, and the count includes the trailing NUL.
            put16(e + 2, 2);
            put32(e + 4, quint32(entries[i].text.size()));
            // A value of up to four bytes sits in the entry's own value field. A longer one is
            // appended at the current end, and the field holds its offset, so the texts follow one
            // another from data_at.
            if (entries[i].text.size() <= 4) {
                for (int k = 0; k < entries[i].text.size(); ++k)
                    out[e + 8 + k] = entries[i].text[k];
            } else {
                put32(e + 8, quint32(out.size()));
                out += entries[i].text;
            }
        }
        // A next-directory offset of 0: neither directory chains on to another.
        put32(at + 2 + 12 * int(entries.size()), 0);
    };
    write_dir(first_at, first);
    write_dir(exif_at, exif);
    return out;
}

int max_difference(const QImage& a, const QImage& b) {
    // 256 is above any real channel difference (0 to 255), so a size mismatch fails every
    // threshold a test can set.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Only red, green and blue are compared; alpha is ignored.
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue())});
        }
    return worst;
}

QString jpeg_with_exif(const QString& path, int w, int h, const QByteArray& exif) {
    // Three bands only, since JPEG has no alpha.
    vips::VImage image = from_qimage(solid(w, h, QColor(60, 90, 120)))
                             .extract_band(0, vips::VImage::option()->set("n", 3));
    // The copy gets its own header, so the blob set below attaches to this image alone.
    image = image.copy();
    // The Exif identifier and two NULs go ahead of the TIFF block, which is the form libvips keeps
    // EXIF data in.
    const QByteArray payload = QByteArrayLiteral("Exif\0\0") + exif;
    vips_image_set_blob_copy(image.get_image(), VIPS_META_EXIF_NAME, payload.constData(),
                             size_t(payload.size()));
    image.jpegsave(QFile::encodeName(path).constData());
    return path;
}

} // namespace testutil
