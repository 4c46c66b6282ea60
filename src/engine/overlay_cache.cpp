// SPDX-License-Identifier: MIT
// The process-wide overlay image cache: a batch decodes a watermark or sticker file once.
#include "engine/builders.h"

#include "engine/resample.h"
#include "imageio/image_io.h"
#include "imageio/svg_image.h"
#include "imageio/vips_glue.h"

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>

using vips::VImage;

namespace builders {
namespace {

struct Entry {
    QString path; // as given, not normalised
    std::filesystem::file_time_type modified;
    VImage image; // never written after it is stored; none for a drawing
    std::shared_ptr<const svg_image::Drawing> drawing; // an SVG, drawn at each size asked for
    qint64 bytes = 0;
    QSizeF size() const {
        return drawing ? drawing->size : QSizeF(image.width(), image.height());
    }
};

// A user trying a hundred logos in the window must not hold them all.
std::mutex cache_mutex;
std::list<Entry> cache; // most recently used first
qint64 cache_bytes = 0;
qint64 cache_limit = OVERLAY_CACHE_BYTES;
constexpr size_t ALWAYS_KEPT = 2; // the image watermark and the sticker

void trim_cache() {
    while (cache.size() > ALWAYS_KEPT && cache_bytes > cache_limit) {
        cache_bytes -= cache.back().bytes;
        cache.pop_back();
    }
}

std::list<Entry>::iterator find_cached(const QString& path) {
    return std::find_if(cache.begin(), cache.end(), [&](const Entry& e) { return e.path == path; });
}

// Resized overlays, most recently used first. A bounded memo of resize results, separate from the
// cache above: the preview renders the same sizes over and over, and a batch of same-size photos
// asks for the same size for every file.
struct Sized {
    QString path;
    QSize size;
    std::filesystem::file_time_type modified;
    VImage image;
};
constexpr size_t SIZED_ENTRIES = 8;
constexpr qint64 SIZED_PIXELS = 64'000'000;
std::mutex sized_mutex;
std::list<Sized> sized;

std::filesystem::file_time_type modification_time(const QString& path) {
    std::error_code error;
    const auto time =
        std::filesystem::last_write_time(QFile::encodeName(path).toStdString(), error);
    if (error)
        throw image_io::ImageError(QStringLiteral("%1: %2")
                                       .arg(path, QString::fromStdString(error.message()))
                                       .toStdString());
    return time;
}

// A file holding XML text is a drawing; anything else goes to the image decoders.
Entry decode(const QString& path, std::filesystem::file_time_type modified) {
    QFile file(path);
    const bool drawing =
        file.open(QIODevice::ReadOnly) && svg_image::looks_like_svg(file.read(256));
    file.close();
    if (drawing) {
        auto svg = std::make_shared<const svg_image::Drawing>(svg_image::read(path));
        return {path, modified, VImage(), svg, qint64(svg->bytes.size())};
    }
    const VImage decoded = image_io::decode_image(path);
    VImage image;
    try {
        image = vips_glue::compute_here(vips_glue::to_rgba(decoded));
    } catch (const vips::VError& e) {
        throw image_io::ImageError(
            QStringLiteral("%1: %2").arg(path, vips_glue::error_text(e)).toStdString());
    }
    return {path, modified, image, nullptr, qint64(VIPS_IMAGE_SIZEOF_IMAGE(image.get_image()))};
}

Entry cached_entry(const QString& path) {
    const auto modified = modification_time(path);
    {
        const std::lock_guard lock(cache_mutex);
        const auto it = find_cached(path);
        if (it != cache.end() && it->modified == modified) {
            cache.splice(cache.begin(), cache, it);
            return *it;
        }
    }
    // Decoded outside the lock: two threads missing the same path may both decode; the later
    // store wins, which is harmless.
    Entry entry = decode(path, modified);
    const std::lock_guard lock(cache_mutex);
    if (const auto old = find_cached(path); old != cache.end()) {
        cache_bytes -= old->bytes;
        cache.erase(old);
    }
    cache.push_front(entry);
    cache_bytes += entry.bytes;
    trim_cache();
    return entry;
}

} // namespace

VImage load_overlay_sized(const QString& path, QSize size) {
    const auto modified = modification_time(path);
    {
        const std::lock_guard lock(sized_mutex);
        for (auto it = sized.begin(); it != sized.end(); ++it)
            if (it->path == path && it->size == size && it->modified == modified) {
                sized.splice(sized.begin(), sized, it);
                return it->image;
            }
    }
    const Entry entry = cached_entry(path);
    const VImage image =
        entry.drawing ? svg_image::render(*entry.drawing, size.width(), size.height(), path)
                      : resample::resize_to(entry.image, size.width(), size.height());
    const std::lock_guard lock(sized_mutex);
    sized.push_front({path, size, modified, image});
    qint64 pixels = 0;
    size_t kept = 0;
    for (auto it = sized.begin(); it != sized.end();) {
        pixels += static_cast<qint64>(it->size.width()) * it->size.height();
        const bool keep = ++kept <= SIZED_ENTRIES && pixels <= SIZED_PIXELS;
        it = keep ? std::next(it) : sized.erase(it);
    }
    return image;
}

void set_overlay_cache_limit(qint64 bytes) {
    const std::lock_guard lock(cache_mutex);
    cache_limit = bytes;
}

VImage load_overlay_image(const QString& path) {
    const Entry entry = cached_entry(path);
    if (!entry.drawing) return entry.image;
    const QSizeF size = entry.drawing->size;
    return svg_image::render(*entry.drawing, std::max(1, qRound(size.width())),
                             std::max(1, qRound(size.height())), path);
}

QSizeF overlay_size(const QString& path) {
    return cached_entry(path).size();
}

} // namespace builders
