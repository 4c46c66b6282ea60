// SPDX-License-Identifier: MIT
#include "preview/preview_engine.h"

#include "engine/processor.h"
#include "engine/resample.h"
#include "imageio/image_header.h"
#include "imageio/image_io.h"
#include "imageio/vips_glue.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>

using vips::VImage;

namespace preview_engine {

// The one libvips image behind a Picture, shared read-only through the shared_ptr, so copies of a
// Picture share the same pixels.
struct Picture::Impl {
    VImage image; // 8-bit RGBA, in memory
};

// The friend that builds Pictures from libvips images and reaches the image inside one, so the
// header never names libvips types.
struct Access {
    static Picture wrap(const VImage& image) {
        // Materialised once here, so that reading the bytes never computes.
        VImage rgba = vips_glue::to_rgba(image);
        // Only an image whose pixels already sit in a memory buffer skips compute_here; any other
        // is still a lazy pipeline and is computed now, so rgba_bytes() can hand out a plain
        // pointer.
        const VipsImageType type = rgba.get_image()->dtype;
        if (type != VIPS_IMAGE_SETBUF && type != VIPS_IMAGE_SETBUF_FOREIGN)
            rgba = vips_glue::compute_here(rgba);
        return Picture(std::make_shared<const Picture::Impl>(Picture::Impl{rgba}));
    }
    static const VImage& image(const Picture& p) { return p._impl->image; }
};

namespace {

// libvips' errors as the std::runtime_error the header promises.
template <typename F> auto guarded(F&& f) {
    // Returns whatever `f` returns; only vips::VError is turned into std::runtime_error, and any
    // other exception passes through unchanged.
    try {
        return f();
    } catch (const vips::VError& e) {
        throw std::runtime_error(vips_glue::error_text(e).toStdString());
    }
}

} // namespace

int Picture::width() const {
    // A null picture reports 0, which gives the 0 x 0 size of the default Picture.
    return _impl ? _impl->image.width() : 0;
}

int Picture::height() const {
    return _impl ? _impl->image.height() : 0;
}

const unsigned char* Picture::rgba_bytes() const {
    if (!_impl) return nullptr;
    // Points into the buffer owned by the shared image, so it stays valid while any copy of this
    // Picture lives.
    return static_cast<const unsigned char*>(vips_image_get_data(_impl->image.get_image()));
}

Probe probe(const QString& path) {
    Probe out;
    // The stamp is taken before the file is opened, so a file that cannot be opened still gets
    // one.
    out.stamp = file_id::stamp(path);
    QFile file(path);
    // An unopenable file keeps dims (0, 0) and orientation 1.
    if (!file.open(QIODevice::ReadOnly)) return out;
    QImageReader reader(&file);
    const QSize stored = reader.size();
    std::optional<int> orientation;
    // Only a JPEG has its orientation read from the already open file; other formats read it by
    // path further on.
    if (reader.format() == "jpeg")
        if (const std::optional<image_header::JpegHead> head = image_header::jpeg_head(file))
            orientation = head->orientation;
    file.close();
    // When Qt gives no size, the engine's decoded size is used; if that fails too, the dims stay
    // (0, 0) and orientation stays 1 without the tag being read.
    if (!stored.isValid()) {
        // Not every header the engine decodes is one Qt reads (a BMP stored top-down).
        const std::optional<QSize> decoded = image_header::decoded_size(path);
        out.dims = decoded.value_or(QSize(0, 0));
        out.orientation = decoded ? image_header::orientation(path) : 1;
        return out;
    }
    out.orientation = orientation ? *orientation : image_header::orientation(path);
    // EXIF orientations 5 to 8 swap width and height, so a stored 4000 x 3000 with orientation 6
    // is listed as 3000 x 4000.
    out.dims = out.orientation >= 5 ? stored.transposed() : stored;
    return out;
}

QSize fitted_size(QSize size, int max_side) {
    // For 4000 x 3000 with max_side 1000, s is 0.25 and the result is 1000 x 750; for 10000 x 5,
    // the 0.5-pixel side is raised to 1.
    const double s =
        std::min(1.0, static_cast<double>(max_side) / std::max(size.width(), size.height()));
    if (s >= 1.0) return size;
    return {std::max(1, static_cast<int>(size.width() * s)),
            std::max(1, static_cast<int>(size.height() * s))};
}

Picture load_base(const QString& path, int max_side) {
    return load_base_sized(path, max_side).picture;
}

Base load_base_sized(const QString& path, int max_side) {
    return guarded([&] {
        // A large JPEG comes decoded at a reduced scale; the target follows the full size, so
        // the base is the one a full decode would give, within a few grey levels.
        const image_io::Reduced decoded = image_io::decode_reduced(path, max_side);
        // The target comes from the full size, not from the reduced decode's own size, so both
        // decodes resize to the same dimensions.
        const QSize target = fitted_size(decoded.full_size, max_side);
        return Base{
            Access::wrap(resample::resize_to(vips_glue::compute_here(vips_glue::to_rgba(decoded.image)),
                                             target.width(), target.height())),
            decoded.full_size};
    });
}

Picture render(const Picture& base, const OverlayParams& params, double scale,
               std::optional<OverlayKind> skip, GeometryMap* geometry) {
    // A null base throws before guarded(), as a plain std::runtime_error.
    if (base.is_null()) throw std::runtime_error("no picture to render on");
    return guarded([&] {
        return Access::wrap(
            processor::process_image(Access::image(base), params, scale, skip, geometry));
    });
}

std::optional<Picture> render_block(OverlayKind kind, const LayerParams& params, QSize canvas_size,
                                    double scale) {
    return guarded([&]() -> std::optional<Picture> {
        const std::optional<VImage> block =
            processor::render_overlay_block(kind, params, canvas_size, scale);
        // A layer with no block gives nullopt rather than a null Picture.
        if (!block) return std::nullopt;
        return Access::wrap(*block);
    });
}

} // namespace preview_engine
