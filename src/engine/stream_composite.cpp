// SPDX-License-Identifier: MIT
#include "engine/stream_composite.h"

#include "base/pixel_math.h"
#include "base/tsan_sync.h"
#include "imageio/vips_glue.h"

#include <algorithm>
#include <cstring>

using vips::VImage;

namespace stream_composite {
namespace {

// One block stamped at x, y and clipped to `visible`. It reads the block's own memory when there
// is any, and otherwise materialises a copy held in _computed.
class Stamp final : public Layer {
public:
    Stamp(const VImage& block, int x, int y, QRect visible)
        : _block(block), _x(x), _y(y), _visible(visible) {
        _pixels = vips_glue::memory_pixels(block);
        if (!_pixels) {
            _computed = vips_glue::read_pixels(block);
            _pixels = _computed.data.get();
        }
        _stride = static_cast<size_t>(block.width()) * 4;
    }

    QRect bounds() const override { return _visible; }

    // y, x0 and x1 are image coordinates, and the caller keeps them inside _visible. They are
    // shifted by _x and _y into the block. With 4 bands the result keeps alpha; with 3 the block
    // is drawn over opaque RGB.
    void over_row(unsigned char* row, int bands, int y, int x0, int x1) const override {
        const unsigned char* s =
            _pixels + static_cast<size_t>(y - _y) * _stride + static_cast<size_t>(x0 - _x) * 4;
        if (bands == 4) {
            for (int x = x0; x < x1; ++x, s += 4, row += 4)
                pixel_math::over(row, s);
        } else {
            for (int x = x0; x < x1; ++x, s += 4, row += 3)
                pixel_math::over_opaque(row, s);
        }
    }

private:
    VImage _block; // keeps _pixels alive when they are the block's own
    // Owns the pixels when the block had no memory of its own; empty otherwise.
    vips_glue::RgbaPixels _computed;
    const unsigned char* _pixels = nullptr;
    size_t _stride = 0;
    int _x, _y;
    QRect _visible;
};

// The layer list shared by every strip request. It is deleted by free_stream when the output image
// closes.
struct Stream {
    Layers layers;
};

// Copies the strip and draws the layers that cross it; a strip that none crosses is handed on
// as the source's own memory.
int generate(VipsRegion* out, void* seq, void*, void* b, gboolean*) {
    // `seq` is the input region opened by vips_start_one, and `b` is the Stream passed to
    // vips_image_generate.
    auto* in = static_cast<VipsRegion*>(seq);
    const auto* stream = static_cast<const Stream*>(b);
    tsan_sync::received(stream);
    // Released on every way out, for the thread that frees the stream after the last strip.
    const struct Done {
        const Stream* s;
        ~Done() { tsan_sync::handed_over(s); }
    } done{stream};
    const VipsRect* r = &out->valid;
    if (vips_region_prepare(in, r)) return -1;
    const QRect strip(r->left, r->top, r->width, r->height);
    // When no layer draws in the strip, the output region points at the input's pixels and nothing
    // is copied.
    if (std::none_of(stream->layers.begin(), stream->layers.end(),
                     [&](const auto& layer) { return layer->draws_in(strip); }))
        return vips_region_region(out, in, r, r->left, r->top);
    const int bands = out->im->Bands;
    const size_t line = static_cast<size_t>(r->width) * bands;
    // Each row is copied, then every layer covering it is drawn in list order, so later layers
    // land on top.
    for (int y = r->top; y < r->top + r->height; ++y) {
        auto* q = reinterpret_cast<unsigned char*>(VIPS_REGION_ADDR(out, r->left, y));
        std::memcpy(q, VIPS_REGION_ADDR(in, r->left, y), line);
        for (const auto& layer : stream->layers) {
            const QRect lb = layer->bounds();
            if (y < lb.top() || y > lb.bottom()) continue;
            const int x0 = std::max(r->left, lb.left());
            // QRect's right() and bottom() are inclusive, hence the + 1 to get an exclusive end.
            const int x1 = std::min(r->left + r->width, lb.right() + 1);
            if (x0 < x1)
                layer->over_row(q + static_cast<size_t>(x0 - r->left) * bands, bands, y, x0, x1);
        }
    }
    return 0;
}

void free_stream(VipsImage*, gpointer stream) {
    tsan_sync::received(stream);
    delete static_cast<Stream*>(stream);
}

// Drops the reference composite took on the input.
void unref_input(VipsImage*, gpointer in) {
    g_object_unref(in);
}

} // namespace

// Returns nullptr when the block lies wholly right of, below, left of or above the image. The left
// and top sums are taken in 64 bits.
std::shared_ptr<const Layer> stamp(const VImage& block, int x, int y, QSize image_size) {
    // Far-off positions (custom centres are not bounded) must not overflow QRect's edges.
    if (x >= image_size.width() || y >= image_size.height() ||
        static_cast<long long>(x) + block.width() <= 0 ||
        static_cast<long long>(y) + block.height() <= 0)
        return nullptr;
    const QRect visible = QRect(x, y, block.width(), block.height()) & QRect(QPoint(), image_size);
    return std::make_shared<Stamp>(block, x, y, visible);
}

// `pixels` is a packed buffer `width` pixels wide with `bands` bands per pixel, and it must cover
// the layer's bounds.
void draw(const Layer& layer, unsigned char* pixels, int width, int bands) {
    const QRect b = layer.bounds();
    for (int y = b.top(); y <= b.bottom(); ++y)
        layer.over_row(pixels + (static_cast<size_t>(y) * width + b.left()) * bands, bands, y,
                       b.left(), b.right() + 1);
}

// With no layers, the base is returned itself. Otherwise the result is a lazy image of the same
// size and bands, filled strip by strip by generate.
VImage composite(const VImage& base, Layers layers) {
    if (layers.empty()) return base;
    if (base.format() != VIPS_FORMAT_UCHAR || (base.bands() != 3 && base.bands() != 4))
        throw vips::VError("composite: the image must be 8-bit RGB or RGBA");
    auto* stream = new Stream{std::move(layers)};
    tsan_sync::handed_over(stream);
    VipsImage* in = base.get_image();
    VipsImage* out = vips_image_new();
    g_signal_connect(out, "close", G_CALLBACK(free_stream), stream);
    // The extra reference keeps the input alive for as long as `out` can request strips.
    // unref_input releases it on close.
    g_object_ref(in);
    g_signal_connect(out, "close", G_CALLBACK(unref_input), in);
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, in, nullptr) ||
        vips_image_generate(out, vips_start_one, generate, vips_stop_one, in, stream)) {
        g_object_unref(out);
        throw vips::VError();
    }
    return VImage(out);
}

} // namespace stream_composite
