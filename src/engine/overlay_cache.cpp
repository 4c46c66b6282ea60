// SPDX-License-Identifier: MIT
// The process-wide overlay image cache: a batch decodes a watermark or sticker file once.
#include "engine/builders.h"

#include "engine/resample.h"
#include "imageio/image_io.h"
#include "imageio/vips_glue.h"

#include <QFile>
#include <filesystem>
#include <iterator>
#include <list>
#include <map>
#include <mutex>

using vips::VImage;

namespace builders {
namespace {

struct Entry {
    std::filesystem::file_time_type modified;
    VImage image; // never written after it is stored
};

std::mutex cache_mutex;
std::map<QString, Entry> cache; // keyed by the path text as given, not normalised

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
    const VImage image = resample::resize_to(load_overlay_image(path), size.width(), size.height());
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

VImage load_overlay_image(const QString& path) {
    const auto modified = modification_time(path);
    {
        const std::lock_guard lock(cache_mutex);
        const auto it = cache.find(path);
        if (it != cache.end() && it->second.modified == modified) return it->second.image;
    }
    // Decoded outside the lock: two threads missing the same path may both decode; the later
    // store wins, which is harmless.
    const VImage decoded = image_io::decode_image(path);
    VImage image;
    try {
        image = vips_glue::to_rgba(decoded).copy_memory();
    } catch (const vips::VError& e) {
        throw image_io::ImageError(
            QStringLiteral("%1: %2").arg(path, vips_glue::error_text(e)).toStdString());
    }
    const std::lock_guard lock(cache_mutex);
    cache.insert_or_assign(path, Entry{modified, image});
    return image;
}

} // namespace builders
