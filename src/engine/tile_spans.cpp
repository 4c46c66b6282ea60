// SPDX-License-Identifier: MIT
#include "engine/tile_spans.h"

#include "base/pixel_math.h"
#include "engine/tile_layer.h"

#include <algorithm>
#include <future>
#include <list>
#include <mutex>

using vips::VImage;
using vips_glue::RgbaPixels;

namespace tile_spans {
namespace {

// Rows computed at a time: the layer is never held at full size, even while it is built.
constexpr int BAND_ROWS = 128;

// One run of horizontally adjacent pixels of nonzero alpha in one row: `x` and `length` are canvas
// columns, and `offset` is the byte index in SpanBand::pixels where its length * 4 bytes begin.
struct Span {
    int x = 0;
    int length = 0;
    size_t offset = 0; // into the band's pixels
};

// The drawn pixels of BAND_ROWS rows.
struct SpanBand {
    // The spans of band row r are spans[row_first[r], row_first[r + 1]). The closing entry lets
    // the last row use the same rule. For example, rows with 2, 0 and 3 spans give 0, 2, 2, 5.
    std::vector<size_t> row_first; // index of each row's first span; one more entry at the end
    std::vector<Span> spans;
    std::vector<unsigned char> pixels; // RGBA, alpha never 0
};

// Built whole in the constructor. Afterwards only const methods read it, and the cache hands it
// out as a shared pointer to const.
class Spans final : public stream_composite::Layer {
public:
    Spans(QSize canvas, const VImage& block, const tile_layer::Grid& grid, double angle,
          int opacity)
        : _canvas(canvas) {
        // The tiles are prepared once. Each band of at most BAND_ROWS rows is then drawn in
        // Replace mode into a fresh buffer and reduced to runs, so only one band is held at full
        // width. For 1000 rows, bands start at 0, 128, …, 896, and the last has 104 rows.
        const tile_layer::Tiles tiles(block, grid, angle, opacity);
        for (int top = 0; top < canvas.height(); top += BAND_ROWS) {
            RgbaPixels band(canvas.width(), std::min(BAND_ROWS, canvas.height() - top));
            tiles.draw(band, tile_layer::Mode::Replace, {canvas, top});
            _bands.push_back(runs_of(band));
        }
    }

    QRect bounds() const override { return QRect(QPoint(), _canvas); }

    void over_row(unsigned char* row, int bands, int y, int x0, int x1) const override {
        // Bands were pushed top to bottom, each BAND_ROWS rows high, so y = 300 reads band 2, row
        // 44. `y` must lie within the canvas.
        const SpanBand& band = _bands[static_cast<size_t>(y / BAND_ROWS)];
        const int r = y % BAND_ROWS;
        const auto first = band.spans.begin() + static_cast<std::ptrdiff_t>(band.row_first[r]);
        const auto last = band.spans.begin() + static_cast<std::ptrdiff_t>(band.row_first[r + 1]);
        // The first span that ends after x0.
        auto it =
            std::partition_point(first, last, [x0](const Span& s) { return s.x + s.length <= x0; });
        // The spans of a row are sorted by x and disjoint, so the binary search above is valid.
        // The loop stops at the first span starting at or after x1.
        for (; it != last && it->x < x1; ++it) {
            // Each span is clipped to [x0, x1). `s` skips the clipped-off pixels of the span. `d`
            // counts from x0, because `row` starts at column x0 with `bands` bytes a pixel.
            const int from = std::max(x0, it->x), to = std::min(x1, it->x + it->length);
            const unsigned char* s = band.pixels.data() + it->offset + (from - it->x) * 4;
            unsigned char* d = row + static_cast<size_t>(from - x0) * bands;
            if (bands == 4) {
                for (int x = from; x < to; ++x, s += 4, d += 4)
                    pixel_math::over(d, s);
            } else {
                // Three-band rows have no alpha of their own.
                for (int x = from; x < to; ++x, s += 4, d += 3)
                    pixel_math::over_opaque(d, s);
            }
        }
    }

    // Feeds the cache's byte budget. It counts element sizes, not capacities, which the shrinks in
    // runs_of bring close.
    size_t bytes() const {
        size_t total = 0;
        for (const SpanBand& b : _bands)
            total += b.pixels.size() + b.spans.size() * sizeof(Span) +
                     b.row_first.size() * sizeof(size_t);
        return total;
    }

private:
    // Pixels of alpha 0 change nothing under source-over, so only the others are kept.
    static SpanBand runs_of(const RgbaPixels& band) {
        SpanBand out;
        out.row_first.reserve(static_cast<size_t>(band.height) + 1);
        for (int y = 0; y < band.height; ++y) {
            out.row_first.push_back(out.spans.size());
            const unsigned char* row = band.pixel(0, y);
            for (int x = 0; x < band.width;) {
                if (row[x * 4 + 3] == 0) {
                    ++x;
                    continue;
                }
                // The offset is taken before the run's bytes are appended, so it points at the
                // run's first byte.
                Span span{x, 0, out.pixels.size()};
                while (x < band.width && row[x * 4 + 3] != 0)
                    ++x;
                span.length = x - span.x;
                out.pixels.insert(out.pixels.end(), row + span.x * 4, row + x * 4);
                out.spans.push_back(span);
            }
        }
        // This is the closing entry that over_row reads as row_first[r + 1] for the band's last
        // row.
        out.row_first.push_back(out.spans.size());
        // Bands live as long as their cache entry, so growth slack is released.
        out.spans.shrink_to_fit();
        out.pixels.shrink_to_fit();
        return out;
    }

    QSize _canvas;
    std::vector<SpanBand> _bands;
};

using Shared = std::shared_ptr<const Spans>;

struct Entry {
    QByteArray key;
    std::shared_future<Shared> layer;
};

// Most recently used first; a few canvas sizes of one run fit.
constexpr size_t MAX_ENTRIES = 4;
constexpr size_t MAX_BYTES = 96 * 1024 * 1024;
std::mutex cache_mutex;
std::list<Entry> cache;

// The key is the block's pixel bytes followed by the raw bytes of twelve doubles. Block width and
// height are included because equal bytes may have different shapes.
QByteArray key_of(QSize canvas, const VImage& block, const tile_layer::Grid& grid, double angle,
                  int opacity) {
    // The block's pixels themselves, compared whole: cheaper than hashing them, and exact.
    const RgbaPixels pixels = vips_glue::read_pixels(block);
    QByteArray key(reinterpret_cast<const char*>(pixels.data.get()),
                   static_cast<qsizetype>(pixels.size()));
    for (const double v : {double(canvas.width()), double(canvas.height()), double(block.width()),
                           double(block.height()), double(grid.spacing), grid.scale,
                           double(grid.full_block.width()), double(grid.full_block.height()),
                           grid.full_centre.x(), grid.full_centre.y(), angle, double(opacity)})
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
    return key;
}

// Drops the least recently used finished layers beyond the bounds.
void trim() {
    // The walk runs from most recently used. Unfinished layers are always kept and counted
    // nowhere. A failed layer counts as 0 bytes. Finished layers of 60, 50 and 20 MB keep 60, drop
    // 50 (110 > 96) and keep 20 (80).
    size_t kept = 0, bytes = 0;
    for (auto it = cache.begin(); it != cache.end();) {
        const bool ready = it->layer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        size_t size = 0;
        if (ready) {
            try {
                size = it->layer.get()->bytes();
            } catch (...) {
            }
        }
        // Short-circuiting means `kept` grows only for finished layers.
        const bool keep = !ready || (++kept <= MAX_ENTRIES && bytes + size <= MAX_BYTES);
        bytes += keep ? size : 0;
        it = keep ? std::next(it) : cache.erase(it);
    }
}

} // namespace

std::shared_ptr<const stream_composite::Layer>
layer(QSize canvas, const VImage& block, const tile_layer::Grid& grid, double angle, int opacity) {
    const QByteArray key = key_of(canvas, block, grid, angle, opacity);
    std::promise<Shared> promise;
    std::shared_future<Shared> found;
    bool mine = false;
    {
        // Lookup and insertion share one lock, so exactly one caller creates the entry for a key.
        const std::lock_guard lock(cache_mutex);
        const auto it =
            std::find_if(cache.begin(), cache.end(), [&](const Entry& e) { return e.key == key; });
        if (it != cache.end()) {
            // Moves the entry to the front without invalidating `it`.
            cache.splice(cache.begin(), cache, it);
            found = it->layer;
        } else {
            found = promise.get_future().share();
            cache.push_front({key, found});
            mine = true;
        }
    }
    // Waits until the creating thread sets a value or an exception.
    if (!mine) return found.get(); // rethrows when that computation failed
    try {
        // Built outside the lock, so lookups of other keys are not held up.
        promise.set_value(std::make_shared<const Spans>(canvas, block, grid, angle, opacity));
    } catch (...) {
        // Waiters rethrow the failure. Removing the entry lets a later call compute the layer
        // afresh.
        promise.set_exception(std::current_exception());
        const std::lock_guard lock(cache_mutex);
        cache.remove_if([&](const Entry& e) { return e.key == key; });
        throw;
    }
    {
        const std::lock_guard lock(cache_mutex);
        trim();
    }
    // `found` shares the promise's state, so the layer stays reachable even if trim has just
    // erased its entry.
    return found.get();
}

} // namespace tile_spans
