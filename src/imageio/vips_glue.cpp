// SPDX-License-Identifier: MIT
#include "imageio/vips_glue.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <iterator>

using vips::VImage;

namespace vips_glue {

VImage tag_srgb(const VImage& image) {
    if (image.interpretation() == VIPS_INTERPRETATION_sRGB) return image;
    return image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

VImage to_srgb_bands(const VImage& image) {
    VImage out = image;
    const bool plain_srgb = out.format() == VIPS_FORMAT_UCHAR &&
                            (out.bands() == 3 || out.bands() == 4) &&
                            (out.interpretation() == VIPS_INTERPRETATION_sRGB ||
                             out.interpretation() == VIPS_INTERPRETATION_RGB);
    if (!plain_srgb) {
        // Loaders may leave an unusual tag (multiband, fourier); colourspace needs a real one.
        const VipsInterpretation guess = vips_image_guess_interpretation(out.get_image());
        if (guess != out.interpretation())
            out = out.copy(VImage::option()->set("interpretation", guess));
        out = out.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    if (out.format() != VIPS_FORMAT_UCHAR) out = out.cast(VIPS_FORMAT_UCHAR);
    if (out.bands() > 4) out = out.extract_band(0, VImage::option()->set("n", 4));
    return tag_srgb(out);
}

VImage to_rgba(const VImage& image) {
    const VImage out = to_srgb_bands(image);
    return out.bands() == 3 ? out.bandjoin_const({255}) : out;
}

void set_blob_copy(VImage& image, const char* name, const void* data, size_t size) {
    const auto free_copy = [](void* copy, void*) {
        g_free(copy);
        return 0;
    };
    image.set(name, free_copy, g_memdup2(data, size), size);
}

void copy_kept_metadata(const VImage& from, VImage& to) {
    for (const char* name : KEPT_METADATA) {
        if (!from.get_typeof(name)) continue;
        size_t size = 0;
        const void* data = from.get_blob(name, &size);
        set_blob_copy(to, name, data, size);
    }
}

namespace {

// libvips names the EXIF GPS directory "ifd3"; a field it no longer finds is left out of the
// EXIF block it writes.
void _remove_gps(VImage& image) {
    gchar** fields = vips_image_get_fields(image.get_image());
    for (gchar** f = fields; *f; ++f)
        if (g_str_has_prefix(*f, "exif-ifd3-")) image.remove(*f);
    g_strfreev(fields);
    if (!image.get_typeof(VIPS_META_XMP_NAME)) return;
    size_t size = 0;
    const void* data = image.get_blob(VIPS_META_XMP_NAME, &size);
    const QByteArray kept =
        xmp_without_gps(QByteArray(static_cast<const char*>(data), qsizetype(size)));
    set_blob_copy(image, VIPS_META_XMP_NAME, kept.constData(), size_t(kept.size()));
}

QByteArray blob_of(const VImage& image, const char* name) {
    if (!image.get_typeof(name)) return {};
    size_t size = 0;
    const void* data = image.get_blob(name, &size);
    return QByteArray(static_cast<const char*>(data), qsizetype(size));
}

// Setting the EXIF block makes libvips expand it into fields, Copyright and Artist among them,
// from which it writes the block back.
void _set_rights(VImage& image, const photo_metadata::Rights& rights) {
    if (rights.empty()) return;
    const QByteArray exif =
        photo_metadata::exif_with_rights(blob_of(image, VIPS_META_EXIF_NAME), rights);
    set_blob_copy(image, VIPS_META_EXIF_NAME, exif.constData(), size_t(exif.size()));
    const QByteArray xmp =
        photo_metadata::xmp_with_rights(blob_of(image, VIPS_META_XMP_NAME), rights);
    set_blob_copy(image, VIPS_META_XMP_NAME, xmp.constData(), size_t(xmp.size()));
}

} // namespace

QByteArray xmp_without_gps(const QByteArray& xmp) {
    static const QRegularExpression property(
        QStringLiteral(R"(\s+exif:GPS\w+\s*=\s*("[^"]*"|'[^']*'))"
                       R"(|<exif:(GPS\w+)\b[^>]*/>)"
                       R"(|<exif:(GPS\w+)\b[^>]*>.*?</exif:\3\s*>)"),
        QRegularExpression::DotMatchesEverythingOption);
    return QString::fromUtf8(xmp).remove(property).toUtf8();
}

VImage with_source_metadata(const VImage& pixels, const VImage& source, bool strip_gps,
                            const photo_metadata::Rights& rights) {
    VImage out =
        pixels.copy(VImage::option()->set("xres", source.xres())->set("yres", source.yres()));
    // Setting the EXIF block makes libvips expand it into fields, the thumbnail and the
    // orientation among them; libvips writes the block back from those fields.
    copy_kept_metadata(source, out);
    _set_rights(out, rights);
    if (strip_gps) _remove_gps(out);
    out.remove("jpeg-thumbnail-data");
    out.set(VIPS_META_ORIENTATION, 1);
    return out;
}

VImage with_rights_alone(const VImage& pixels, const photo_metadata::Rights& rights) {
    VImage out = pixels.copy();
    static const char* const SOURCE_FIELDS[] = {VIPS_META_XMP_NAME,       VIPS_META_IPTC_NAME,
                                                VIPS_META_ICC_NAME,       VIPS_META_ORIENTATION,
                                                VIPS_META_PHOTOSHOP_NAME, "jpeg-thumbnail-data"};
    gchar** fields = vips_image_get_fields(out.get_image());
    for (gchar** f = fields; *f; ++f)
        if (g_str_has_prefix(*f, "exif-") || g_str_has_prefix(*f, "png-comment-") ||
            std::any_of(std::begin(SOURCE_FIELDS), std::end(SOURCE_FIELDS),
                        [&](const char* name) { return std::strcmp(*f, name) == 0; }))
            out.remove(*f);
    g_strfreev(fields);
    _set_rights(out, rights);
    return out;
}

namespace {

// A new image of our own is tagged in place: tagging by a copy would leave a lazy image, which a
// caller that needs the pixels in memory (the preview) would compute again through a pipeline.
VImage srgb_in_place(VImage image) {
    image.get_image()->Type = VIPS_INTERPRETATION_sRGB;
    return image;
}

} // namespace

VImage from_rgba_bytes(const unsigned char* data, int width, int height) {
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    VipsImage* raw =
        vips_image_new_from_memory_copy(data, size, width, height, 4, VIPS_FORMAT_UCHAR);
    if (!raw) throw vips::VError();
    return srgb_in_place(VImage(raw));
}

RgbaPixels::RgbaPixels(int w, int h)
    : width(w), height(h), data(static_cast<unsigned char*>(g_malloc0(size()))) {}

const unsigned char* memory_pixels(const VImage& image) {
    const VipsImage* raw = image.get_image();
    const bool in_memory =
        raw->dtype == VIPS_IMAGE_SETBUF || raw->dtype == VIPS_IMAGE_SETBUF_FOREIGN;
    return in_memory ? static_cast<const unsigned char*>(raw->data) : nullptr;
}

namespace {

// Computes `in` strip by strip on the calling thread and hands each line to `take(y, line)`:
// strips of the height a sink would ask for, top to bottom, as sequential loaders expect.
template <typename Take> void compute_lines(VipsImage* in, Take&& take) {
    if (vips_image_pio_input(in)) throw vips::VError();
    int tile_width = 0, tile_height = 0, strip = 0;
    vips_get_tile_size(in, &tile_width, &tile_height, &strip);
    strip = std::max(1, strip);
    const std::unique_ptr<VipsRegion, decltype(&g_object_unref)> region(vips_region_new(in),
                                                                        &g_object_unref);
    if (!region) throw vips::VError();
    for (int top = 0; top < in->Ysize; top += strip) {
        VipsRect rect{0, top, in->Xsize, std::min(strip, in->Ysize - top)};
        if (vips_region_prepare(region.get(), &rect)) throw vips::VError();
        for (int y = top; y < top + rect.height; ++y)
            take(y, VIPS_REGION_ADDR(region.get(), 0, y));
    }
}

} // namespace

VImage compute_here(const VImage& image) {
    if (memory_pixels(image)) return image;
    VipsImage* in = image.get_image();
    // The header and metadata of the input, as vips_image_write sets them.
    VImage out(vips_image_new_memory());
    if (vips_image_pipelinev(out.get_image(), VIPS_DEMAND_STYLE_THINSTRIP, in, nullptr))
        throw vips::VError();
    compute_lines(in, [&](int y, VipsPel* line) {
        if (vips_image_write_line(out.get_image(), y, line)) throw vips::VError();
    });
    return out;
}

RgbaPixels read_pixels(const VImage& rgba) {
    RgbaPixels out;
    out.width = rgba.width();
    out.height = rgba.height();
    // An image already in memory is read directly.
    if (const unsigned char* data = memory_pixels(rgba)) {
        out.data.reset(static_cast<unsigned char*>(g_malloc(out.size())));
        std::memcpy(out.data.get(), data, out.size());
        return out;
    }
    const size_t line = VIPS_IMAGE_SIZEOF_LINE(rgba.get_image());
    out.data.reset(static_cast<unsigned char*>(g_malloc(line * out.height)));
    // On the calling thread, for the reason compute_here gives.
    compute_lines(rgba.get_image(), [&](int y, VipsPel* pixels) {
        std::memcpy(out.data.get() + line * y, pixels, line);
    });
    return out;
}

VImage to_image(RgbaPixels&& pixels) {
    const size_t size = pixels.size();
    return srgb_in_place(VImage::new_from_memory_steal(pixels.data.release(), size, pixels.width,
                                                       pixels.height, 4, VIPS_FORMAT_UCHAR));
}

namespace {

QString _take_buffer() {
    char* copy = vips_error_buffer_copy();
    const QString text = QString::fromUtf8(copy);
    g_free(copy);
    return text;
}

} // namespace

void drop_error() {
    _take_buffer();
}

QString error_text(const vips::VError& error) {
    QString text = _take_buffer();
    if (text.trimmed().isEmpty()) text = QString::fromUtf8(error.what());
    QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeDuplicates();
    return lines.isEmpty() ? QStringLiteral("image library failure")
                           : lines.join(QStringLiteral("; "));
}

} // namespace vips_glue
