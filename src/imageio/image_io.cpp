// SPDX-License-Identifier: MIT
#include "imageio/image_io.h"

#include "base/file_names.h"
#include "imageio/bmp_check.h"
#include "imageio/colour_profile.h"
#include "imageio/image_formats.h"
#include "imageio/jpeg_check.h"
#include "imageio/jpeg_dc.h"
#include "imageio/vips_glue.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <optional>

using image_formats::Format;
using vips::VImage;

namespace image_io {
namespace {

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

vips::VSource memory_source(const QByteArray& data) {
    return vips::VSource::new_from_memory(data.constData(), static_cast<size_t>(data.size()));
}

// libpng allocates and clears what a chunk's length announces before reading it: a file of a
// few hundred bytes claiming a 2 GB text chunk costs 2 GB and seconds, in Qt's reader and in
// libvips' alike. Found by fuzzing. True when every chunk up to the end lies within the file.
bool png_chunks_fit(const QByteArray& data) {
    constexpr qsizetype SIGNATURE = 8, FRAME = 12; // length, type, checksum
    for (qsizetype at = SIGNATURE; at < data.size();) {
        if (at + FRAME > data.size()) return false;
        const qsizetype length = qFromBigEndian<quint32>(data.constData() + at);
        if (length > data.size() - at - FRAME) return false;
        if (data.mid(at + 4, 4) == "IEND") return true;
        at += FRAME + length;
    }
    return false;
}

// Qt reads BMP, which libvips has no loader for, and PNG: libvips' PNG loader passes damaged
// data (bad checksums, missing rows) as black pixels whatever fail_on says.
VImage decode_with_qt(const QString& path, const QByteArray& data, Format format) {
    const bool bmp = format == Format::Bmp;
    const QString name = bmp ? QStringLiteral("BMP") : QStringLiteral("PNG");
    std::optional<QSize> size;
    if (bmp) {
        size = bmp_check::dimensions(data);
        if (!size) fail(path, QStringLiteral("corrupt BMP header"));
        if (const QString why = bmp_check::unsupported(data); !why.isEmpty()) fail(path, why);
        check_pixels(path, size->width(), size->height());
        if (const QString defect = bmp_check::missing_data(data); !defect.isEmpty())
            fail(path, defect);
    }
    if (!bmp && !png_chunks_fit(data)) fail(path, QStringLiteral("truncated PNG data"));
    QBuffer buffer;
    buffer.setData(bmp ? bmp_check::normalised(data) : data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, bmp ? "bmp" : "png");
    reader.setAutoTransform(false);
    // Qt gives a top-down BMP a negative height; the BMP's own reading above stands.
    if (!bmp) {
        size = reader.size();
        if (!size->isValid()) fail(path, QStringLiteral("corrupt PNG header"));
        check_pixels(path, size->width(), size->height());
    }
    QImage image = reader.read();
    if (image.isNull() || image.size() != *size)
        fail(path, QStringLiteral("corrupt or truncated %1 data").arg(name));
    // Like libvips' loaders: three bands without transparency, four with it.
    const int bands = image.hasAlphaChannel() ? 4 : 3;
    image = image.convertToFormat(bands == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const size_t row_bytes = static_cast<size_t>(image.width()) * bands;
    auto* packed = static_cast<unsigned char*>(g_malloc(row_bytes * image.height()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(packed + y * row_bytes, image.constScanLine(y), row_bytes);
    VImage pixels = vips_glue::tag_srgb(
        VImage::new_from_memory_steal(packed, row_bytes * image.height(), image.width(),
                                      image.height(), bands, VIPS_FORMAT_UCHAR));
    if (!bmp) take_png_metadata(data, pixels);
    return pixels;
}

// libjpeg scales while decoding by these factors only.
int jpeg_shrink(const VImage& header, int fit_side) {
    if (fit_side <= 0) return 1;
    const int longer = std::max(header.width(), header.height());
    int shrink = 1;
    while (shrink < 8 && longer / (shrink * 2) >= 2 * fit_side)
        shrink *= 2;
    return shrink;
}

// Pixels decoded outside libvips, described as the loader describes the file's own.
VImage with_header_of(const VImage& pixels, const VImage& header) {
    VImage out = pixels.copy(VImage::option()->set("interpretation", header.interpretation()));
    out.set(VIPS_META_ORIENTATION, image_formats::orientation(header));
    vips_glue::copy_kept_metadata(header, out);
    return out;
}

// Decodes now, while `data` is alive; the result owns its pixels. A JPEG is reduced while
// decoding when `fit_side` allows it (see decode_reduced).
Reduced decode_checked(const QString& path, Format format, const QByteArray& data,
                       VipsFailOn jpeg_level = VIPS_FAIL_ON_WARNING, int fit_side = 0) {
    VImage header = image_formats::open_lazily(format, memory_source(data), jpeg_level);
    check_pixels(path, header.width(), header.height());
    const QSize full_size(header.width(), header.height());
    if (format == Format::Jpeg) {
        const int shrink = jpeg_shrink(header, fit_side);
        // Only on the strict reading: a file libjpeg warns about takes the normal road.
        if (shrink == 8 && jpeg_level == VIPS_FAIL_ON_WARNING)
            if (const std::optional<VImage> eighth = jpeg_dc::decode_eighth(data))
                return {with_header_of(*eighth, header), full_size};
        if (shrink > 1)
            header = image_formats::open_lazily(format, memory_source(data), jpeg_level, shrink);
    }
    VImage out = vips_glue::compute_here(header);
    // libvips 8.14's HEIF loader hands out metadata that lives only as long as the loader. Set
    // again, the EXIF brings back its orientation tag, which the HEIF loader had dropped.
    vips_glue::copy_kept_metadata(header, out);
    out.set(VIPS_META_ORIENTATION, image_formats::orientation(header));
    return {out, full_size};
}

// libjpeg reports corrupt entropy data only as a warning, so JPEG is first read failing on any
// warning. Many cameras and editors write files that it warns about harmlessly (stray bytes
// before a marker, say): a refused file is looked at again, unknown header segments dropped,
// and read leniently unless libjpeg reports missing or damaged pixels.
Reduced decode_jpeg(const QString& path, const QByteArray& data, int fit_side) {
    try {
        return decode_checked(path, Format::Jpeg, data, VIPS_FAIL_ON_WARNING, fit_side);
    } catch (const vips::VError&) {
        vips_glue::drop_error();
    }
    try {
        const QByteArray cleaned = jpeg_check::drop_unknown_markers(data);
        const VImage header =
            image_formats::open_lazily(Format::Jpeg, memory_source(cleaned), VIPS_FAIL_ON_NONE);
        check_pixels(path, header.width(), header.height());
        if (const std::optional<QString> damage = jpeg_check::damage(cleaned)) fail(path, *damage);
        return decode_checked(path, Format::Jpeg, cleaned, VIPS_FAIL_ON_NONE, fit_side);
    } catch (const vips::VError& e) {
        fail(path, vips_glue::error_text(e));
    }
}

// The picture as it is meant to be seen: in sRGB, and upright. A file that needs neither comes
// back untouched.
Reduced as_seen(const Reduced& decoded) {
    VImage out = colour_profile::to_srgb(decoded.image);
    QSize full_size = decoded.full_size;
    if (const int orientation = image_formats::orientation(out); orientation != 1) {
        out = out.autorot();
        // Orientations 5 to 8 turn the picture a quarter.
        if (orientation >= 5) full_size.transpose();
    }
    if (out.get_image() == decoded.image.get_image()) return decoded;
    return {vips_glue::compute_here(out), full_size};
}

Reduced decode(const QString& path, int fit_side) {
    QFile file;
    if (const QString error = file_names::open_for_reading(file, path); !error.isEmpty())
        fail(path, error);
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) fail(path, file.errorString());
    file.close();
    if (data.isEmpty()) fail(path, QStringLiteral("the file is empty"));

    const std::optional<Format> format = image_formats::sniff(data);
    if (!format)
        fail(path, QStringLiteral(
                       "not a JPEG, PNG, BMP, WEBP, TIFF, GIF, HEIF, AVIF or JPEG XL image"));
    try {
        if (*format == Format::Bmp || *format == Format::Png) {
            const VImage image = decode_with_qt(path, data, *format);
            return as_seen({image, QSize(image.width(), image.height())});
        }
        if (*format == Format::Jpeg) return as_seen(decode_jpeg(path, data, fit_side));
        return as_seen(decode_checked(path, *format, data));
    } catch (const vips::VError& e) {
        fail(path, vips_glue::error_text(e));
    }
}

} // namespace

void take_png_metadata(const QByteArray& data, VImage& pixels) {
    if (!png_chunks_fit(data)) return;
    try {
        const VImage header = image_formats::open_lazily(Format::Png, memory_source(data));
        pixels.set(VIPS_META_ORIENTATION, image_formats::orientation(header));
        vips_glue::copy_kept_metadata(header, pixels);
    } catch (const vips::VError&) {
        vips_glue::drop_error();
    }
}

VImage decode_image(const QString& path) {
    return decode(path, 0).image;
}

std::optional<Format> sniff_file(const QString& path) {
    QFile file;
    if (const QString error = file_names::open_for_reading(file, path); !error.isEmpty())
        fail(path, error);
    const QByteArray leading = file.read(12);
    if (file.error() != QFileDevice::NoError) fail(path, file.errorString());
    return image_formats::sniff(leading);
}

VImage open_sequential(const QString& path, std::optional<Format> format) {
    if (!format || *format == Format::Png || *format == Format::Bmp) return decode_image(path);
    try {
        const VImage image = image_formats::open_lazily(
            *format, vips::VSource::new_from_file(file_names::encode(path).constData()),
            VIPS_FAIL_ON_WARNING, 1, true);
        check_pixels(path, image.width(), image.height());
        // Turning needs the whole picture at once.
        if (image_formats::orientation(image) != 1) return decode_image(path);
        return colour_profile::to_srgb(image);
    } catch (const vips::VError& e) {
        fail(path, vips_glue::error_text(e));
    }
}

namespace {

// Scaling while decoding is a box filter: leave a factor of two at least to the Lanczos pass.
int load_shrink(QSize full, QSize target) {
    const double factor = std::min(static_cast<double>(full.width()) / target.width(),
                                   static_cast<double>(full.height()) / target.height());
    int shrink = 1;
    while (shrink < 8 && factor >= 4.0 * shrink)
        shrink *= 2;
    return shrink;
}

} // namespace

Reduced open_resized(const QString& path, const resize_spec::Resize& resize,
                     std::optional<Format> format) {
    if (format == Format::Jpeg || format == Format::Webp) {
        try {
            const auto open = [&](double shrink) {
                return image_formats::open_lazily(
                    *format, vips::VSource::new_from_file(file_names::encode(path).constData()),
                    VIPS_FAIL_ON_WARNING, shrink, true);
            };
            VImage image = open(1);
            check_pixels(path, image.width(), image.height());
            // Turned pictures go the whole way below.
            if (image_formats::orientation(image) == 1) {
                const QSize full(image.width(), image.height());
                const QSize target = resize_spec::target_size(resize, full);
                // libwebp decodes straight to the target size, as libvips' own thumbnail has it.
                const double shrink = format == Format::Webp
                                          ? static_cast<double>(full.width()) / target.width()
                                          : load_shrink(full, target);
                if (shrink > 1) image = open(shrink);
                return {reduce_to(colour_profile::to_srgb(image), target), full};
            }
        } catch (const vips::VError& e) {
            fail(path, vips_glue::error_text(e));
        }
    }
    const VImage image = open_sequential(path, format);
    const QSize full(image.width(), image.height());
    return {reduce_to(image, resize_spec::target_size(resize, full)), full};
}

VImage reduce_to(const VImage& image, QSize size) {
    if (image.width() == size.width() && image.height() == size.height()) return image;
    const bool alpha = image.has_alpha();
    const VImage in = alpha ? image.premultiply() : image;
    VImage out = in.resize(static_cast<double>(size.width()) / image.width(),
                           VImage::option()
                               ->set("vscale", static_cast<double>(size.height()) / image.height())
                               ->set("kernel", VIPS_KERNEL_LANCZOS3));
    if (alpha) out = out.unpremultiply().cast(image.format());
    // libvips rounds the output size its own way; the target is exact.
    if (out.width() != size.width() || out.height() != size.height())
        out = out.embed(0, 0, size.width(), size.height(),
                        VImage::option()->set("extend", VIPS_EXTEND_COPY));
    return out;
}

Reduced decode_reduced(const QString& path, int fit_side) {
    return decode(path, fit_side);
}

QByteArray encode_png(const VImage& image) {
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
