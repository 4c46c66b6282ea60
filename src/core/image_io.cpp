// SPDX-License-Identifier: MIT
#include "core/image_io.h"

#include "core/bmp_check.h"
#include "core/jpeg_check.h"
#include "core/vips_glue.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstring>
#include <mutex>
#include <optional>

using vips::VImage;

namespace image_io {
namespace {

enum class Format { Jpeg, Png, Gif, Webp, Tiff, Bmp };

std::optional<Format> sniff(const QByteArray& d) {
    if (d.startsWith("\xFF\xD8\xFF")) return Format::Jpeg;
    if (d.startsWith("\x89PNG\r\n\x1A\n")) return Format::Png;
    if (d.startsWith("GIF87a") || d.startsWith("GIF89a")) return Format::Gif;
    if (d.size() >= 12 && d.startsWith("RIFF") && d.mid(8, 4) == "WEBP") return Format::Webp;
    // Classic and BigTIFF, either byte order.
    for (const char* magic : {"II*\0", "MM\0*", "II+\0", "MM\0+"})
        if (d.startsWith(QByteArray(magic, 4))) return Format::Tiff;
    if (d.startsWith("BM")) return Format::Bmp;
    return std::nullopt;
}

[[noreturn]] void fail(const QString& path, const QString& cause) {
    throw ImageError(QStringLiteral("%1: %2").arg(path, cause).toStdString());
}

void check_pixels(const QString& path, qint64 width, qint64 height) {
    if (width <= 0 || height <= 0) fail(path, QStringLiteral("the image has no pixels"));
    if (width * height > MAX_PIXELS)
        fail(path, QStringLiteral("the image is too large (%1 x %2 pixels, at most %3 allowed)")
                       .arg(width)
                       .arg(height)
                       .arg(MAX_PIXELS));
}

// Qt reads BMP, which libvips has no loader for, and PNG: libvips' PNG loader passes damaged
// data (bad checksums, missing rows) as black pixels whatever fail_on says.
VImage decode_with_qt(const QString& path, const QByteArray& data, Format format) {
    const bool bmp = format == Format::Bmp;
    const QString name = bmp ? QStringLiteral("BMP") : QStringLiteral("PNG");
    if (bmp) {
        const std::optional<QSize> size = bmp_check::dimensions(data);
        if (!size) fail(path, QStringLiteral("corrupt BMP header"));
        check_pixels(path, size->width(), size->height());
        if (const QString defect = bmp_check::missing_data(data); !defect.isEmpty())
            fail(path, defect);
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, bmp ? "bmp" : "png");
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid()) fail(path, QStringLiteral("corrupt %1 header").arg(name));
    check_pixels(path, size.width(), size.height());
    QImage image = reader.read();
    if (image.isNull()) fail(path, QStringLiteral("corrupt or truncated %1 data").arg(name));
    // Like libvips' loaders: three bands without transparency, four with it.
    const int bands = image.hasAlphaChannel() ? 4 : 3;
    image = image.convertToFormat(bands == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const size_t row_bytes = static_cast<size_t>(image.width()) * bands;
    auto* packed = static_cast<unsigned char*>(g_malloc(row_bytes * image.height()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(packed + y * row_bytes, image.constScanLine(y), row_bytes);
    return vips_glue::tag_srgb(VImage::new_from_memory_steal(packed, row_bytes * image.height(),
                                                             image.width(), image.height(), bands,
                                                             VIPS_FORMAT_UCHAR));
}

vips::VSource memory_source(const QByteArray& data) {
    return vips::VSource::new_from_memory(data.constData(), static_cast<size_t>(data.size()));
}

// Without fail_on libvips only warns about truncated or damaged data and fills in grey.
// libjpeg reports corrupt entropy data only as a warning, so JPEG is first read failing on
// warnings too (see decode_jpeg).
VImage open_lazily(Format format, const QByteArray& data, VipsFailOn jpeg_level) {
    const vips::VSource source = memory_source(data);
    const auto options = [](VipsFailOn level) {
        return vips::VImage::option()->set("fail_on", level);
    };
    switch (format) {
    case Format::Jpeg:
        return VImage::jpegload_source(source, options(jpeg_level));
    case Format::Png:
        return VImage::pngload_source(source, options(VIPS_FAIL_ON_ERROR));
    case Format::Gif:
        return VImage::gifload_source(source, options(VIPS_FAIL_ON_ERROR));
    case Format::Webp:
        return VImage::webpload_source(source, options(VIPS_FAIL_ON_ERROR));
    case Format::Tiff:
        return VImage::tiffload_source(source, options(VIPS_FAIL_ON_ERROR));
    case Format::Bmp:
        break;
    }
    throw ImageError("BMP is not read through libvips");
}

// Decodes now, while `data` is alive; the result owns its pixels.
VImage decode_checked(const QString& path, Format format, const QByteArray& data,
                      VipsFailOn jpeg_level = VIPS_FAIL_ON_WARNING) {
    const VImage header = open_lazily(format, data, jpeg_level);
    check_pixels(path, header.width(), header.height());
    return header.copy_memory();
}

// Many cameras and editors write files that libjpeg warns about harmlessly (stray bytes before a
// marker, say). A file the strict read refused is looked at again: unknown header segments are
// dropped, and it is read leniently unless libjpeg reports missing or damaged pixels.
VImage decode_jpeg(const QString& path, const QByteArray& data) {
    try {
        return decode_checked(path, Format::Jpeg, data);
    } catch (const vips::VError&) {
        vips_error_clear();
    }
    try {
        const QByteArray cleaned = jpeg_check::drop_unknown_markers(data);
        const VImage header = open_lazily(Format::Jpeg, cleaned, VIPS_FAIL_ON_NONE);
        check_pixels(path, header.width(), header.height());
        if (const std::optional<QString> damage = jpeg_check::damage(cleaned)) fail(path, *damage);
        return header.copy_memory();
    } catch (const vips::VError& e) {
        fail(path, vips_glue::error_text(e));
    }
}

} // namespace

void init_vips() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("tessarin")) {
            const QString reason = QString::fromUtf8(vips_error_buffer()).trimmed();
            vips_error_clear();
            throw ImageError(QStringLiteral("the image library could not be started%1")
                                 .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason)
                                 .toStdString());
        }
        // Loaders are chosen by content below; nothing else (SVG, PDF, ImageMagick) may run.
        vips_block_untrusted_set(TRUE);
        // Every failure reaches the caller as an exception; the warnings would only repeat it.
        g_log_set_handler(
            "VIPS", G_LOG_LEVEL_WARNING,
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        vips_cache_set_max(50);
        vips_cache_set_max_mem(64 * 1024 * 1024);
        vips_cache_set_max_files(16);
        // Qt's default allocation limit would refuse BMPs well below our own pixel limit.
        QImageReader::setAllocationLimit(static_cast<int>(MAX_PIXELS * 4 / (1024 * 1024)) + 1);
    });
}

VImage decode_image(const QString& path) {
    init_vips();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(path, file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) fail(path, file.errorString());
    file.close();
    if (data.isEmpty()) fail(path, QStringLiteral("the file is empty"));

    const std::optional<Format> format = sniff(data);
    if (!format) fail(path, QStringLiteral("not a JPEG, PNG, BMP, WEBP, TIFF or GIF image"));
    if (*format == Format::Bmp || *format == Format::Png)
        return decode_with_qt(path, data, *format);

    if (*format == Format::Jpeg) return decode_jpeg(path, data);
    try {
        return decode_checked(path, *format, data);
    } catch (const vips::VError& e) {
        fail(path, vips_glue::error_text(e));
    }
}

QByteArray encode_png(const VImage& image) {
    init_vips();
    try {
        void* buffer = nullptr;
        size_t size = 0;
        image.write_to_buffer(".png", &buffer, &size);
        QByteArray out(static_cast<const char*>(buffer), static_cast<qsizetype>(size));
        g_free(buffer);
        return out;
    } catch (const vips::VError& e) {
        throw ImageError(
            QStringLiteral("PNG encoding failed: %1").arg(vips_glue::error_text(e)).toStdString());
    }
}

} // namespace image_io
