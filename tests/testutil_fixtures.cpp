// SPDX-License-Identifier: MIT
#include "testutil_fixtures.h"

#include "imageio/vips_include.h"

#include <QFile>
#include <QFileInfo>

namespace testutil {

bool write_fixture(const QString& path, const QImage& image) {
    if (QFileInfo(path).suffix().toLower() == "bmp") return image.save(path, "BMP");
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    try {
        const vips::VImage v =
            vips::VImage::new_from_memory(const_cast<uchar*>(rgba.constBits()),
                                          size_t(rgba.sizeInBytes()), rgba.width(), rgba.height(),
                                          4, VIPS_FORMAT_UCHAR)
                .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        const bool jpeg = path.endsWith(".jpg", Qt::CaseInsensitive) ||
                          path.endsWith(".jpeg", Qt::CaseInsensitive);
        (jpeg ? v.extract_band(0, vips::VImage::option()->set("n", 3)) : v)
            .write_to_file(QFile::encodeName(path).constData());
        return true;
    } catch (const vips::VError&) {
        return false;
    }
}

bool write_fixture(const QString& path, int w, int h, QColor fill) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(fill);
    return write_fixture(path, image);
}

QByteArray jpeg_bytes(const vips::VImage& image, vips::VOption* options) {
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(".jpg", &buffer, &size, options);
    QByteArray out(static_cast<const char*>(buffer), qsizetype(size));
    g_free(buffer);
    return out;
}

QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString write_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString sniff_format(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xD8\xFF")) return "jpeg";
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) return "png";
    if (bytes.startsWith("BM")) return "bmp";
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return bytes.contains("VP8 ") ? "webp-lossy" : "webp-lossless";
    return {};
}

QStringList png_chunks(const QByteArray& bytes) {
    QStringList types;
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
    return at < 0 || at + 5 >= bytes.size() ? -1 : quint8(bytes[at + 5]);
}

vips::VImage decode_written(const QString& path) {
    if (QFileInfo(path).suffix().toLower() != "bmp")
        return vips::VImage::new_from_file(QFile::encodeName(path).constData());
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB888);
    // Qt pads rows to four bytes; libvips wants them packed.
    QByteArray packed;
    for (int y = 0; y < image.height(); ++y)
        packed.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 3);
    return vips::VImage::new_from_memory(packed.data(), size_t(packed.size()), image.width(),
                                         image.height(), 3, VIPS_FORMAT_UCHAR)
        .copy_memory();
}

} // namespace testutil
