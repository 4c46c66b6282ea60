// SPDX-License-Identifier: MIT
// The engine's own resampling kernels: on this kind of small layer libvips spends most of its
// time setting up its pipeline, and it has no alpha-weighted Lanczos resize.
#include "engine/resample.h"

#include "base/parallel.h"
#include "base/pixel_math.h"

#include <algorithm>
#include <cmath>
#include <vector>

using pixel_math::Float4;
using vips::VImage;
using vips_glue::RgbaPixels;

namespace resample {
namespace {

// Lanczos3 taps of every output position along one axis, with pixel centres at i + 0.5; the
// window is clipped at the edges and its weights renormalised.
struct Taps {
    // The index of the first source sample read by each output position.
    std::vector<int> first;
    // The number of taps actually used, at most `stride`. It is fewer near the edges, where the
    // window is clipped.
    std::vector<int> count;
    std::vector<float> weights; // `stride` per output position
    // The maximum number of taps: twice the rounded-up support, plus one.
    int stride = 0;
};

// When shrinking, the kernel is stretched by 1 / scale so that every source pixel under an output
// pixel contributes. When enlarging, the support stays at 3. For 100 in and 50 out: scale 0.5,
// stretch 2, support 6, stride 13. Output 0 is centred at 1.0 and reads samples 0 to 6 (lo 0, hi
// 7, n 7).
Taps lanczos_taps(int in_size, int out_size) {
    const double scale = static_cast<double>(out_size) / in_size;
    const double stretch = std::max(1.0, 1.0 / scale);
    const double support = 3.0 * stretch;
    Taps t;
    t.stride = static_cast<int>(std::ceil(support)) * 2 + 1;
    t.first.resize(out_size);
    t.count.resize(out_size);
    t.weights.assign(static_cast<size_t>(out_size) * t.stride, 0.0f);
    for (int o = 0; o < out_size; ++o) {
        const double centre = (o + 0.5) / scale;
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int hi = std::min(in_size, static_cast<int>(std::ceil(centre + support)));
        // Capping at `stride` keeps one output's weights from spilling into the next output's
        // slot.
        const int n = std::min(hi - lo, t.stride);
        double sum = 0;
        std::vector<double> w(n);
        for (int k = 0; k < n; ++k)
            sum += w[k] = pixel_math::lanczos3((lo + k + 0.5 - centre) / stretch);
        for (int k = 0; k < n; ++k)
            t.weights[o * t.stride + k] = static_cast<float>(sum != 0 ? w[k] / sum : 0);
        t.first[o] = lo;
        t.count[o] = n;
    }
    return t;
}

} // namespace

// The angle is normalised into [0, 360) first, so -90 becomes 270. The four quarter turns are set
// exactly, avoiding cos/sin rounding, so rotate_expanded can recognise them by exact comparison.
std::array<double, 4> clockwise(double angle_degrees) {
    double a = std::fmod(angle_degrees, 360.0);
    if (a < 0) a += 360.0;
    double c = 0, s = 0;
    if (a == 0)
        c = 1;
    else if (a == 90)
        s = 1;
    else if (a == 180)
        c = -1;
    else if (a == 270)
        s = -1;
    else {
        const double r = a * std::numbers::pi / 180.0;
        c = std::cos(r);
        s = std::sin(r);
    }
    // Laid out as {a, b, c, d} = {cos, -sin, sin, cos}. With y pointing down, a positive angle
    // turns clockwise on screen.
    return {c, -s, s, c};
}

// A separable resize: a horizontal pass into a float, premultiplied buffer of width x source
// height, then a vertical pass back to 8-bit. An unchanged size returns the input itself.
VImage resize_to(const VImage& rgba, int width, int height) {
    if (rgba.width() == width && rgba.height() == height) return rgba;
    const RgbaPixels src = vips_glue::read_pixels(rgba);
    const Taps across = lanczos_taps(src.width, width), down = lanczos_taps(src.height, height);

    // Rows first: every source row becomes `width` premultiplied pixels.
    std::vector<Float4> rows(static_cast<size_t>(width) * src.height);
    parallel::for_rows(src.height, static_cast<long long>(width) * across.stride,
                       [&](int y0, int y1) {
                           // Each worker has its own line buffer. Each call writes only the `rows`
                           // slices for its own y0 to y1.
                           std::vector<Float4> line(src.width);
                           for (int y = y0; y < y1; ++y) {
                               for (int x = 0; x < src.width; ++x)
                                   line[x] = pixel_math::premultiply(src.pixel(x, y));
                               Float4* out = rows.data() + static_cast<size_t>(y) * width;
                               for (int o = 0; o < width; ++o) {
                                   const float* w = across.weights.data() + o * across.stride;
                                   // Taps start at first[o] and never run past count[o], so reads
                                   // stay within the line.
                                   const Float4* in = line.data() + across.first[o];
                                   Float4 acc{0, 0, 0, 0};
                                   for (int k = 0; k < across.count[o]; ++k)
                                       acc += w[k] * in[k];
                                   out[o] = acc;
                               }
                           }
                       });
    RgbaPixels out(width, height);
    // Each output row is a weighted sum of count[o] whole intermediate rows, starting at first[o].
    parallel::for_rows(height, static_cast<long long>(width) * down.stride, [&](int y0, int y1) {
        std::vector<Float4> acc(width);
        for (int o = y0; o < y1; ++o) {
            // The accumulator is reset for every output row, because it is shared across the rows
            // of one call.
            std::fill(acc.begin(), acc.end(), Float4{0, 0, 0, 0});
            for (int k = 0; k < down.count[o]; ++k) {
                const float w = down.weights[o * down.stride + k];
                const Float4* in = rows.data() + static_cast<size_t>(down.first[o] + k) * width;
                for (int x = 0; x < width; ++x)
                    acc[x] += w * in[x];
            }
            for (int x = 0; x < width; ++x)
                pixel_math::unpremultiply(acc[x], out.pixel(x, o));
        }
    });
    return vips_glue::to_image(std::move(out));
}

// Row-major, at index y * width + x, matching how affine indexes it.
std::vector<Float4> premultiplied(const RgbaPixels& pixels) {
    std::vector<Float4> out(static_cast<size_t>(pixels.width) * pixels.height);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            out[static_cast<size_t>(y) * pixels.width + x] =
                pixel_math::premultiply(pixels.pixel(x, y));
    return out;
}

// Each output pixel is mapped back into the source, and the 4 x 4 premultiplied neighbourhood
// around that point is weighted bicubically. The result is unpremultiplied into `out`.
RgbaPixels affine(const RgbaPixels& source, const Mapping& m, int width, int height) {
    const int sw = source.width, sh = source.height;
    const std::vector<Float4> src = premultiplied(source);
    // Off-image taps read as transparent. This is used only on the slower edge path.
    const auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= sw || y >= sh ? Float4{0, 0, 0, 0}
                                                    : src[static_cast<size_t>(y) * sw + x];
    };
    RgbaPixels out(width, height);
    // Square blocks of output keep the source pixels they read in cache.
    constexpr int BLOCK = 64;
    // The height is rounded up to whole 64-row bands, so 130 rows make 3 bands. Each band is
    // walked in 64-wide tiles.
    const int block_rows = (height + BLOCK - 1) / BLOCK;
    parallel::for_rows(block_rows, static_cast<long long>(width) * BLOCK * 16, [&](int b0, int b1) {
        for (int by = b0; by < b1; ++by)
            for (int bx = 0; bx < width; bx += BLOCK)
                for (int y = by * BLOCK; y < std::min(height, (by + 1) * BLOCK); ++y) {
                    // The source position is computed in full once per row of a tile, then
                    // advanced by addition across the row.
                    const double dx = bx - m.out_cx, dy = y - m.out_cy;
                    // Along a row the source position moves by (inverse[0], inverse[2]).
                    double u = m.inverse[0] * dx + m.inverse[1] * dy + m.in_cx;
                    double v = m.inverse[2] * dx + m.inverse[3] * dy + m.in_cy;
                    for (int x = bx; x < std::min(width, bx + BLOCK);
                         ++x, u += m.inverse[0], v += m.inverse[2]) {
                        // Taps cover fu - 1 to fu + 2 and fv - 1 to fv + 2. The fractional parts,
                        // in [0, 1), select the weights.
                        const int fu = pixel_math::fast_floor(u), fv = pixel_math::fast_floor(v);
                        // All 4 x 4 taps outside the input: transparent, as `out` already is.
                        if (fu < -2 || fv < -2 || fu > sw || fv > sh) continue;
                        const int ix = fu - 1, iy = fv - 1;
                        const auto wx = pixel_math::bicubic_weights(static_cast<float>(u - fu));
                        const auto wy = pixel_math::bicubic_weights(static_cast<float>(v - fv));
                        Float4 acc{0, 0, 0, 0};
                        // When all 16 taps lie inside, they are read through a direct pointer with
                        // no per-tap bounds checks.
                        if (ix >= 0 && iy >= 0 && ix + 3 < sw && iy + 3 < sh) {
                            const Float4* p = src.data() + static_cast<size_t>(iy) * sw + ix;
                            for (int j = 0; j < 4; ++j, p += sw)
                                acc += wy[j] *
                                       (wx[0] * p[0] + wx[1] * p[1] + wx[2] * p[2] + wx[3] * p[3]);
                        } else {
                            for (int j = 0; j < 4; ++j)
                                for (int i = 0; i < 4; ++i)
                                    acc += (wy[j] * wx[i]) * at(ix + i, iy + j);
                        }
                        pixel_math::unpremultiply(acc, out.pixel(x, y));
                    }
                }
    });
    return out;
}

// The identity returns the input untouched. Quarter turns permute pixels onto swapped dimensions.
// Any other angle is resampled by affine onto the bounding box.
VImage rotate_expanded(const VImage& rgba, double angle_degrees) {
    const std::array<double, 4> m = clockwise(angle_degrees);
    if (m == std::array<double, 4>{1, 0, 0, 1}) return rgba;
    const RgbaPixels src = vips_glue::read_pixels(rgba);
    // Since the identity has already returned, m[0] == 0 means 90 or 270, and m[1] == 0 means 180.
    if (m[0] == 0 || m[1] == 0) { // quarter turns: pixels move, nothing is resampled
        const bool half = m[0] == -1;
        RgbaPixels out(half ? src.width : src.height, half ? src.height : src.width);
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x) {
                // Clockwise by 90: (x, y) goes to (h - 1 - y, x); by 270: to (y, w - 1 - x).
                const int ox = half ? src.width - 1 - x : m[2] == 1 ? src.height - 1 - y : y;
                const int oy = half ? src.height - 1 - y : m[2] == 1 ? x : src.width - 1 - x;
                std::copy_n(src.pixel(x, y), 4, out.pixel(ox, oy));
            }
        return vips_glue::to_image(std::move(out));
    }
    const double w = rgba.width(), h = rgba.height();
    // A hair below the exact extent, so that rounding noise does not add a column.
    const int rw = static_cast<int>(std::ceil(std::abs(m[0]) * w + std::abs(m[1]) * h - 1e-6));
    const int rh = static_cast<int>(std::ceil(std::abs(m[2]) * w + std::abs(m[3]) * h - 1e-6));
    // The inverse of a rotation is its transpose. In pixel-index coordinates the centre of a
    // w-wide image is at (w - 1) / 2.
    const Mapping mapping{
        {m[0], m[2], m[1], m[3]}, (w - 1) / 2, (h - 1) / 2, (rw - 1) / 2.0, (rh - 1) / 2.0};
    return vips_glue::to_image(affine(src, mapping, rw, rh));
}

VImage shear_right(const VImage& rgba, double slope, int width) {
    // With zero centres, output (x, y) reads (x - slope * y, y), so only the horizontal position
    // shifts, by an amount growing with the row.
    const Mapping mapping{{1.0, -slope, 0.0, 1.0}, 0, 0, 0, 0};
    return vips_glue::to_image(affine(vips_glue::read_pixels(rgba), mapping, width, rgba.height()));
}

} // namespace resample
