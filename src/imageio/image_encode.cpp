// SPDX-License-Identifier: MIT
#include "imageio/image_encode.h"

#include "base/tsan_sync.h"
#include "imageio/vips_glue.h"

#include <QBuffer>
#include <QImage>
#include <QList>
#include <exception>
#include <glib.h>
#include <memory>
#include <stdexcept>

namespace image_encode {

namespace {

// libvips' default efforts (AVIF 4, JPEG XL 7) cost about 11 and 4 times the processor time of
// these on a 4-megapixel photo, for AVIF files a quarter smaller (bench/README.md).
constexpr int AVIF_EFFORT = 0;
constexpr int JXL_EFFORT = 4;

using GBytes = std::unique_ptr<void, decltype(&g_free)>;

QByteArray _vips_encode(const vips::VImage& image, const char* suffix, vips::VOption* options,
                        bool keep_metadata) {
    void* buf = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &buf, &size, options->set("strip", !keep_metadata));
    const GBytes owner(buf, &g_free);
    return QByteArray(static_cast<const char*>(buf), qsizetype(size));
}

quint32 _le32(const char* p) {
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}

void _put_le32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (8 * i));
}

// libvips 8.14's WEBP saver writes an EXIF chunk even when told to strip, so the ICCP, EXIF and
// XMP chunks are cut from the container here, with their flags in the VP8X header.
QByteArray _drop_webp_metadata(const QByteArray& in) {
    constexpr char ICC = 0x20, EXIF = 0x08, XMP = 0x04;
    if (in.size() < 12 || !in.startsWith("RIFF") || in.mid(8, 4) != "WEBP") return in;
    QByteArray out = in.left(12);
    for (qsizetype at = 12; at + 8 <= in.size();) {
        const QByteArray fourcc = in.mid(at, 4);
        const qsizetype chunk = 8 + qsizetype(_le32(in.constData() + at + 4) + 1) / 2 * 2;
        if (fourcc == "VP8X" && at + 8 < in.size()) {
            QByteArray vp8x = in.mid(at, chunk);
            vp8x[8] = char(vp8x[8] & ~(ICC | EXIF | XMP));
            out += vp8x;
        } else if (fourcc != "ICCP" && fourcc != "EXIF" && fourcc != "XMP ") {
            out += in.mid(at, chunk);
        }
        at += chunk;
    }
    _put_le32(out.data() + 4, quint32(out.size() - 8));
    return out;
}

// libvips 8.14 writes the WEBP's EXIF chunk as a JPEG's APP1 payload, "Exif\0\0" first; the
// container wants the TIFF header at once, and readers warn of the prefix.
QByteArray _bare_webp_exif(const QByteArray& in) {
    static const QByteArray PREFIX("Exif\0\0", 6);
    if (in.size() < 12 || !in.startsWith("RIFF") || in.mid(8, 4) != "WEBP") return in;
    QByteArray out = in.left(12);
    for (qsizetype at = 12; at + 8 <= in.size();) {
        const qsizetype length = qsizetype(_le32(in.constData() + at + 4));
        const qsizetype chunk = 8 + (length + 1) / 2 * 2;
        const QByteArray payload = in.mid(at + 8, length);
        if (in.mid(at, 4) == "EXIF" && payload.startsWith(PREFIX)) {
            const QByteArray bare = payload.mid(PREFIX.size());
            QByteArray head("EXIF\0\0\0\0", 8);
            _put_le32(head.data() + 4, quint32(bare.size()));
            out += head + bare;
            if (bare.size() % 2) out += '\0';
        } else {
            out += in.mid(at, chunk);
        }
        at += chunk;
    }
    _put_le32(out.data() + 4, quint32(out.size() - 8));
    return out;
}

quint32 _be32(const char* p) {
    return quint32(quint8(p[0])) << 24 | quint32(quint8(p[1])) << 16 | quint32(quint8(p[2])) << 8 |
           quint32(quint8(p[3]));
}

// libvips' PNG saver writes a pHYs resolution chunk whatever it is told; only the chunks that
// carry the pixels stay. Whole chunks are dropped, so no checksum changes.
QByteArray _drop_png_metadata(const QByteArray& in) {
    static const QList<QByteArray> PIXEL_CHUNKS = {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"};
    constexpr qsizetype SIGNATURE = 8;
    QByteArray out = in.left(SIGNATURE);
    for (qsizetype at = SIGNATURE; at + 12 <= in.size();) {
        const qsizetype chunk = 12 + qsizetype(_be32(in.constData() + at));
        if (PIXEL_CHUNKS.contains(in.mid(at + 4, 4))) out += in.mid(at, chunk);
        at += chunk;
    }
    return out;
}

// libvips has no BMP saver; Qt's writer gives a plain 24-bit file.
QByteArray _bmp_encode(const vips::VImage& rgb) {
    size_t size = 0;
    const GBytes pixels(rgb.write_to_memory(&size), &g_free);
    QImage view(static_cast<const uchar*>(pixels.get()), rgb.width(), rgb.height(),
                qsizetype(rgb.width()) * 3, QImage::Format_RGB888);
    // Qt's default density follows the screen; the window and the command line must write the
    // same bytes, so the header gets a fixed 96 dpi.
    constexpr int DOTS_PER_METER_96DPI = 3780;
    view.setDotsPerMeterX(DOTS_PER_METER_96DPI);
    view.setDotsPerMeterY(DOTS_PER_METER_96DPI);
    QByteArray out;
    QBuffer device(&out);
    if (!device.open(QIODevice::WriteOnly) || !view.save(&device, "BMP"))
        throw std::runtime_error("BMP encoder failed");
    return out;
}

vips::VImage _colour_bands(const vips::VImage& image) {
    return image.bands() == 3 ? image : image.extract_band(0, vips::VImage::option()->set("n", 3));
}

// An opaque picture goes without its alpha band, which AVIF would encode as a picture of its own.
vips::VImage _without_opaque_alpha(const vips::VImage& rgba) {
    if (rgba.bands() != 4) return rgba;
    const vips::VImage whole = rgba.copy_memory();
    return whole.extract_band(3).min() >= 255 ? _colour_bands(whole) : whole;
}

struct SinkCall {
    const Sink* sink;
    std::exception_ptr error;
};

gint64 _write_to_sink(VipsTargetCustom*, const void* data, gint64 length, SinkCall* call) {
    tsan_sync::received(call);
    gint64 written = length;
    try {
        (*call->sink)(static_cast<const char*>(data), qsizetype(length));
    } catch (...) {
        call->error = std::current_exception();
        written = -1;
    }
    tsan_sync::handed_over(call);
    return written;
}

void _vips_encode_to(const vips::VImage& image, const char* suffix, vips::VOption* options,
                     bool keep_metadata, const Sink& sink) {
    SinkCall call{&sink, nullptr};
    VipsTargetCustom* custom = vips_target_custom_new();
    g_signal_connect(custom, "write", G_CALLBACK(_write_to_sink), &call);
    const vips::VTarget target(VIPS_TARGET(custom));
    tsan_sync::handed_over(&call);
    try {
        image.write_to_target(suffix, target, options->set("strip", !keep_metadata));
        tsan_sync::received(&call);
    } catch (const vips::VError&) {
        tsan_sync::received(&call);
        if (call.error) {
            vips_glue::drop_error();
            std::rethrow_exception(call.error);
        }
        throw;
    }
}

} // namespace

bool keeps_alpha(const QString& ext) {
    return ext == QLatin1String(".png") || ext == QLatin1String(".webp") ||
           ext == QLatin1String(".avif") || ext == QLatin1String(".jxl");
}

QByteArray encode_image(const vips::VImage& rgba, const QString& ext, int quality,
                        bool keep_metadata) {
    const vips::VImage rgb = _colour_bands(rgba);
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))
        return _vips_encode(rgb, ".jpg", vips::VImage::option()->set("Q", quality), keep_metadata);
    if (ext == QLatin1String(".png")) {
        const QByteArray png = _vips_encode(rgba, ".png", vips::VImage::option(), keep_metadata);
        return keep_metadata ? png : _drop_png_metadata(png);
    }
    if (ext == QLatin1String(".webp")) {
        const QByteArray webp =
            _vips_encode(rgba, ".webp", vips::VImage::option()->set("Q", quality), keep_metadata);
        return keep_metadata ? _bare_webp_exif(webp) : _drop_webp_metadata(webp);
    }
    if (ext == QLatin1String(".avif"))
        return _vips_encode(_without_opaque_alpha(rgba), ".avif",
                            vips::VImage::option()
                                ->set("Q", quality)
                                ->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1)
                                ->set("effort", AVIF_EFFORT),
                            keep_metadata);
    if (ext == QLatin1String(".jxl"))
        return _vips_encode(
            _without_opaque_alpha(rgba), ".jxl",
            vips::VImage::option()->set("Q", quality)->set("effort", JXL_EFFORT),
            keep_metadata);
    if (ext == QLatin1String(".bmp")) return _bmp_encode(rgb);
    throw std::runtime_error("no encoder for " + ext.toStdString());
}

} // namespace image_encode

namespace image_encode {

void encode_image_to(const vips::VImage& rgba, const QString& ext, int quality, bool keep_metadata,
                     const Sink& sink) {
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) {
        _vips_encode_to(_colour_bands(rgba), ".jpg", vips::VImage::option()->set("Q", quality),
                        keep_metadata, sink);
        return;
    }
    // The others are rewritten whole (metadata chunks dropped) or come from Qt's writer.
    const QByteArray bytes = encode_image(rgba, ext, quality, keep_metadata);
    sink(bytes.constData(), bytes.size());
}

} // namespace image_encode
