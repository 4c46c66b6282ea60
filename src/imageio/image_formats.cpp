// SPDX-License-Identifier: MIT
#include "imageio/image_formats.h"

#include <QByteArrayView>
#include <stdexcept>

using vips::VImage;

namespace image_formats {
namespace {

// The brands of an ISO media file ("....ftypBRND") that name a still HEIF or AVIF picture.
bool heif_brand(QByteArrayView brand) {
    // Only the major brand at bytes 8 to 11 is passed in; compatible brands later in the ftyp box
    // are never looked at. Each name is compared as exactly four bytes.
    for (const char* b : {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1",
                          "msf1", "avif", "avis"})
        if (brand == QByteArrayView(b, 4)) return true;
    return false;
}

} // namespace

// Signatures are tried in order and the first match wins. Input shorter than a signature fails
// that test, so a few bytes give nullopt, and the two bytes "BM" are enough to claim BMP.
std::optional<Format> sniff(const QByteArray& d) {
    if (d.startsWith("\xFF\xD8\xFF")) return Format::Jpeg;
    if (d.startsWith("\x89PNG\r\n\x1A\n")) return Format::Png;
    if (d.startsWith("GIF87a") || d.startsWith("GIF89a")) return Format::Gif;
    if (d.size() >= 12 && d.startsWith("RIFF") && d.mid(8, 4) == "WEBP") return Format::Webp;
    // Classic and BigTIFF, either byte order.
    for (const char* magic : {"II*\0", "MM\0*", "II+\0", "MM\0+"})
        if (d.startsWith(QByteArray(magic, 4))) return Format::Tiff;
    if (d.startsWith("BM")) return Format::Bmp;
    // Bytes 4 to 7 hold an ISO box type after its 32-bit size. The size check comes first so that
    // sliced(8, 4) stays inside the data.
    if (d.size() >= 12 && d.mid(4, 4) == "ftyp" && heif_brand(QByteArrayView(d).sliced(8, 4)))
        return Format::Heif;
    // A bare JPEG XL codestream, or the container's signature box.
    if (d.startsWith("\xFF\x0A") || d.startsWith(QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12)))
        return Format::Jxl;
    return std::nullopt;
}

VImage open_lazily(Format format, const vips::VSource& source, VipsFailOn jpeg_level, double shrink,
                   bool sequential) {
    // Every loader gets a fail_on level, and sequential access is added only when asked for.
    const auto options = [sequential](VipsFailOn level) {
        vips::VOption* o = VImage::option()->set("fail_on", level);
        return sequential ? o->set("access", VIPS_ACCESS_SEQUENTIAL) : o;
    };
    switch (format) {
    case Format::Jpeg:
        // The JPEG loader shrinks by whole factors, so a fractional `shrink` is truncated: 1.5
        // decodes at full size.
        return VImage::jpegload_source(
            source, options(jpeg_level)->set("shrink", static_cast<int>(shrink)));
    case Format::Png:
        return VImage::pngload_source(source, options(VIPS_FAIL_ON_ERROR));
    case Format::Gif:
        return VImage::gifload_source(source, options(VIPS_FAIL_ON_ERROR));
    case Format::Webp:
        // WEBP takes a scale instead of a factor: shrink 4 gives scale 0.25.
        return VImage::webpload_source(source,
                                       options(VIPS_FAIL_ON_ERROR)->set("scale", 1.0 / shrink));
    case Format::Tiff:
        return VImage::tiffload_source(source, options(VIPS_FAIL_ON_ERROR));
    case Format::Heif:
        return VImage::heifload_source(source, options(VIPS_FAIL_ON_ERROR));
    case Format::Jxl:
        return VImage::jxlload_source(source, options(VIPS_FAIL_ON_ERROR));
    case Format::Bmp:
        break;
    }
    // Reached for BMP, and for any value outside the enumeration.
    throw std::logic_error("BMP is not read through libvips");
}

// EXIF allows 1 to 8, so 0, 9 or a negative value count as upright.
int orientation(const VImage& image) {
    if (!image.get_typeof(VIPS_META_ORIENTATION)) return 1;
    const int value = image.get_int(VIPS_META_ORIENTATION);
    return value >= 1 && value <= 8 ? value : 1;
}

} // namespace image_formats
