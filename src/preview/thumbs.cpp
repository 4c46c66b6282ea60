// SPDX-License-Identifier: MIT
#include "preview/thumbs.h"

#include "engine/resample.h"
#include "imageio/embedded_thumb.h"
#include "imageio/image_io.h"
#include "imageio/vips_glue.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <exception>

using vips::VImage;

namespace thumbs {
namespace {

// Whether w x h is farther from the aspect ratio `aw` / `ah` than `other` is.
bool farther(qint64 aw, qint64 ah, QSize candidate, QSize other) {
    // |aw/ah - cw/ch| compared across both candidates without division.
    const qint64 a = std::llabs(aw * candidate.height() - ah * candidate.width()) * other.height();
    const qint64 b = std::llabs(aw * other.height() - ah * other.width()) * candidate.height();
    return a > b;
}

} // namespace

QSize fit_size(QSize image, int side) {
    const qint64 w = image.width(), h = image.height();
    if (w <= side && h <= side) return image;
    const bool landscape = w >= h;
    const qint64 longer = landscape ? w : h, shorter = landscape ? h : w;
    const qint64 floor = shorter * side / longer;
    const qint64 ceil = floor + (shorter * side % longer != 0 ? 1 : 0);
    const auto sized = [&](qint64 other) {
        return landscape ? QSize(side, int(other)) : QSize(int(other), side);
    };
    qint64 chosen = floor;
    if (floor == 0)
        chosen = 1;
    else if (ceil != floor && farther(w, h, sized(floor), sized(ceil)))
        chosen = ceil;
    return sized(chosen);
}

ThumbPair make_thumbs_or_throw(const QString& path, int size) {
    std::optional<image_io::Reduced> embedded;
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        embedded = embedded_thumb::read(file, size);
    const image_io::Reduced decoded = embedded ? *embedded : image_io::decode_reduced(path, size);
    const QSize target = fit_size(decoded.full_size, size);
    const auto rgb = [](const VImage& image) {
        return image.extract_band(0, VImage::option()->set("n", 3));
    };
    // Opaque before resampling: the alpha band is dropped, never composited.
    const VImage opaque = rgb(vips_glue::to_rgba(decoded.image)).bandjoin_const({255});
    const VImage sharp =
        rgb(resample::resize_to(opaque, target.width(), target.height())).copy_memory();
    // libvips cuts its kernel off at a fifth of the peak by default, under two sigma.
    const VImage blurred = (sharp.gaussblur(3.0, VImage::option()->set("min_ampl", 0.005)) * 0.62)
                               .round(VIPS_OPERATION_ROUND_RINT)
                               .cast(VIPS_FORMAT_UCHAR);
    return ThumbPair{image_io::encode_png(sharp), image_io::encode_png(blurred)};
}

std::optional<ThumbPair> make_thumbs(const QString& path, int size) {
    try {
        return make_thumbs_or_throw(path, size);
    } catch (const std::exception&) {
        // ImageError and vips::VError alike; std::bad_alloc too.
        return std::nullopt;
    }
}

} // namespace thumbs
