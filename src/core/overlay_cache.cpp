// SPDX-License-Identifier: MIT
// The process-wide overlay image cache: a batch decodes a watermark or sticker file once.
#include "core/builders.h"

#include "core/image_io.h"
#include "core/vips_glue.h"

#include <QFile>
#include <filesystem>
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
