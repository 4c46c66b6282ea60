// SPDX-License-Identifier: MIT
// Decoding of the accepted input formats, recognised by content.
#pragma once

#include "imageio/image_formats.h"
#include "imageio/vips_include.h"
#include "model/resize_spec.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>
#include <stdexcept>

namespace image_io {

// Images above this many pixels are refused before decoding.
inline constexpr qint64 MAX_PIXELS = 178'956'970;

// Raised for anything that cannot be decoded; what() names the file and the cause.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fully decodes JPEG, PNG, BMP, WEBP, TIFF, GIF (first frame), HEIF/AVIF (the primary picture)
// or JPEG XL into memory, upright and in sRGB. Truncated or corrupt data, other formats and oversized images throw ImageError.
vips::VImage decode_image(const QString& path);

// The format the first bytes of `path` show; nullopt when they show none of the accepted ones. Throws
// ImageError when the file cannot be read.
std::optional<image_formats::Format> sniff_file(const QString& path);

// The decoded image for a single pass from top to bottom (an encoder reading a composite of
// it): JPEG, WEBP, TIFF and GIF are opened for sequential access with the strict checks of
// decode_image's first attempt, and decoded only as their pixels are read, so damage may surface
// only then, as a vips::VError. PNG, BMP and pictures that must be turned upright come as from
// decode_image. `format` is sniff_file's answer for `path`. Throws ImageError for a file that
// cannot be opened.
vips::VImage open_sequential(const QString& path, std::optional<image_formats::Format> format);

// For a caller that reduces the image to fit a `fit_side` square afterwards: a JPEG is decoded
// at 1/2, 1/4 or 1/8 scale while its longer side stays at least twice `fit_side`, which is far
// faster and looks the same once reduced (a progressive one at 1/8 through jpeg_dc, which skips
// most of its scans for the same pixels). Other formats are decoded fully. `full_size` is the
// size decode_image would give. Throws ImageError like decode_image.
struct Reduced {
    vips::VImage image;
    QSize full_size;
};
Reduced decode_reduced(const QString& path, int fit_side);

// open_sequential for an output reduced by `resize`: the picture as it will be written, and the
// full size it was reduced from. A JPEG is scaled while decoding to no less than twice the
// target and a WEBP straight to it; the rest of the way is Lanczos3 (on premultiplied alpha),
// still one pass from top to bottom. Throws ImageError like open_sequential.
Reduced open_resized(const QString& path, const resize_spec::Resize& resize,
                     std::optional<image_formats::Format> format);

// `image` resized (Lanczos3, premultiplied alpha) to exactly `size`; `image` itself when it is
// that size already. Lazy.
vips::VImage reduce_to(const vips::VImage& image, QSize size);

// Copies the orientation tag, colour profile and other metadata of the PNG `data`, which Qt's
// reader does not hand over, onto `pixels`, as libvips reads them from the header; nothing when
// it cannot. Used by decoding, and public for fuzzing.
void take_png_metadata(const QByteArray& data, vips::VImage& pixels);

// The image as PNG bytes (RGBA stays RGBA). Throws ImageError.
QByteArray encode_png(const vips::VImage& image);

} // namespace image_io
