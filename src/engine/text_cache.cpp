// SPDX-License-Identifier: MIT
#include "engine/text_cache.h"

#include "imageio/vips_glue.h"

#include <algorithm>
#include <list>
#include <mutex>

using vips::VImage;

namespace text_cache {
namespace {

struct Entry {
    Key key;
    VImage image; // in memory, never written after it is stored
    qint64 bytes = 0;
};

// A few layers' worth: the two text layers in the window, each at preview and full size.
constexpr size_t ENTRIES = 16;
constexpr qint64 BYTES = 64LL * 1024 * 1024;

std::mutex memo_mutex;
std::list<Entry> memo; // most recently used first
qint64 memo_bytes = 0;

} // namespace

VImage block(const Key& key, const std::function<VImage()>& draw) {
    {
        const std::lock_guard lock(memo_mutex);
        const auto it =
            std::find_if(memo.begin(), memo.end(), [&](const Entry& e) { return e.key == key; });
        if (it != memo.end()) {
            memo.splice(memo.begin(), memo, it);
            return it->image;
        }
    }
    const VImage image = vips_glue::compute_here(draw());
    const qint64 bytes =
        static_cast<qint64>(VIPS_IMAGE_SIZEOF_LINE(image.get_image())) * image.height();
    if (bytes > BYTES) return image;
    const std::lock_guard lock(memo_mutex);
    memo.push_front({key, image, bytes});
    memo_bytes += bytes;
    while (memo.size() > ENTRIES || memo_bytes > BYTES) {
        memo_bytes -= memo.back().bytes;
        memo.pop_back();
    }
    return image;
}

} // namespace text_cache
