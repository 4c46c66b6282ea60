// SPDX-License-Identifier: MIT
#include "imageio/embedded_thumb.h"

#include "imageio/colour_profile.h"
#include "imageio/image_formats.h"
#include "imageio/image_header.h"
#include "imageio/vips_glue.h"

#include <algorithm>
#include <cstdlib>

using vips::VImage;

namespace embedded_thumb {
namespace {

// Far more than a camera fits in its 64 KB segment; a header claiming more is not decoded.
constexpr int MAX_SIDE = 1024;

QSize upright(QSize stored, int orientation) {
    return orientation >= 5 ? stored.transposed() : stored;
}

// A HEIF or AVIF file's thumbnail item, which libheif turns as it turns the photo; libvips gives
// the primary picture instead when the file has none.
std::optional<image_io::Reduced> heif_thumbnail(QIODevice& file, int side) {
    if (!file.seek(0)) return std::nullopt;
    const QByteArray data = file.readAll();
    try {
        const auto open = [&](bool thumbnail) {
            return VImage::heifload_source(
                vips::VSource::new_from_memory(data.constData(), size_t(data.size())),
                VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR)->set("thumbnail", thumbnail));
        };
        const VImage photo = open(false);
        VImage thumb = open(true);
        const QSize photo_size(photo.width(), photo.height()), thumb_size(thumb.width(), thumb.height());
        if (thumb_size == photo_size || thumb.width() > MAX_SIDE || thumb.height() > MAX_SIDE ||
            thumb.format() != VIPS_FORMAT_UCHAR || !fits(thumb_size, photo_size, side))
            return std::nullopt;
        VImage copied = thumb.copy_memory();
        vips_glue::copy_kept_metadata(thumb, copied); // the loader's own lives only as long as it
        thumb = colour_profile::to_srgb(copied);
        return image_io::Reduced{thumb, photo_size};
    } catch (const vips::VError&) {
        vips_glue::drop_error();
        return std::nullopt;
    }
}

} // namespace

bool fits(QSize thumb, QSize photo, int side) {
    const qint64 tw = thumb.width(), th = thumb.height(), pw = photo.width(), ph = photo.height();
    if (tw < 1 || th < 1 || pw < 1 || ph < 1) return false;
    if (std::max(tw, th) < std::min<qint64>(side, std::max(pw, ph))) return false;
    // |tw/th - pw/ph| times th * ph. The thumbnail's shorter side is off / (the photo's longer
    // side) pixels from exact: half a pixel of rounding is more than 1 % on a wide panorama.
    const qint64 off = std::llabs(tw * ph - th * pw);
    return 100 * off <= th * pw || 2 * off <= std::max(pw, ph);
}

std::optional<image_io::Reduced> read(QIODevice& file, int side) {
    if (!file.seek(0)) return std::nullopt;
    if (image_formats::sniff(file.peek(12)) == image_formats::Format::Heif)
        return heif_thumbnail(file, side);
    if (file.read(2) != QByteArrayLiteral("\xFF\xD8")) return std::nullopt;
    const std::optional<image_header::JpegHead> head = image_header::jpeg_head(file);
    if (!head || !head->thumbnail.startsWith(QByteArrayLiteral("\xFF\xD8"))) return std::nullopt;
    // A profile whose chunks do not add up is the decoder's to judge.
    if (head->icc && head->icc_bytes.isEmpty()) return std::nullopt;
    const QByteArray& data = head->thumbnail;
    try {
        VImage thumb = image_formats::open_lazily(
            image_formats::Format::Jpeg,
            vips::VSource::new_from_memory(data.constData(), size_t(data.size())));
        if (thumb.width() > MAX_SIDE || thumb.height() > MAX_SIDE ||
            thumb.format() != VIPS_FORMAT_UCHAR || (thumb.bands() != 1 && thumb.bands() != 3) ||
            thumb.bands() != head->components)
            return std::nullopt;
        const QSize photo = upright(head->stored, head->orientation);
        if (!fits(upright({thumb.width(), thumb.height()}, head->orientation), photo, side))
            return std::nullopt;
        thumb = thumb.copy_memory(); // decoded while `data` lives; a damaged one throws here
        // The photo's profile describes the thumbnail's pixels too, never the thumbnail's own.
        thumb.remove(VIPS_META_ICC_NAME);
        if (head->icc) {
            vips_glue::set_blob_copy(thumb, VIPS_META_ICC_NAME, head->icc_bytes.constData(),
                                     size_t(head->icc_bytes.size()));
            thumb = colour_profile::to_srgb(thumb);
        }
        if (head->orientation != 1) {
            thumb.set(VIPS_META_ORIENTATION, head->orientation);
            thumb = thumb.autorot();
        }
        return image_io::Reduced{thumb, photo};
    } catch (const vips::VError&) {
        vips_glue::drop_error();
        return std::nullopt;
    }
}

} // namespace embedded_thumb
