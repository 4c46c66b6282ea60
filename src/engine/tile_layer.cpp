// SPDX-License-Identifier: MIT
#include "engine/tile_layer.h"

#include "base/parallel.h"
#include "base/pixel_math.h"
#include "engine/resample.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

using pixel_math::Float4;
using vips::VImage;
using vips_glue::RgbaPixels;

namespace tile_layer {
namespace {

// Tile starts along one axis of the square: round(i * step + offset) for tile i. At full
// resolution the step is whole and the offset 0, so tile i starts at i * step exactly. Positions
// outside [lo, hi) lie off the square.
struct Starts {
    double step = 1, offset = 0;
    int lo = 0, hi = 0;
    int whole = 0; // the step when it is whole and the offset 0, else 0

    int start(long long i) const {
        return whole ? static_cast<int>(i * whole)
                     : static_cast<int>(std::nearbyint(static_cast<double>(i) * step + offset));
    }
    int step_at(long long i) const { return whole ? whole : start(i + 1) - start(i); }
    long long index_of(int at) const {
        long long i = static_cast<long long>(std::floor((at - offset) / step));
        while (start(i) > at)
            --i;
        while (start(i + 1) <= at)
            ++i;
        return i;
    }
};

struct Square {
    Starts gx, gy;
    int left = 0, top = 0; // where the crop of the target's first row starts
    double cx = 0, cy = 0; // the centre of the turn
};

// Pasting onto the transparent square with the block's own alpha as mask turns every channel,
// alpha included, into round(v * a / 255); never exactly .5 away, as 255 is odd.
RgbaPixels pasted(const VImage& block) {
    RgbaPixels p = vips_glue::read_pixels(block);
    for (size_t i = 0; i < p.size(); i += 4) {
        unsigned char* px = p.data.get() + i;
        const unsigned a = px[3];
        for (int k = 0; k < 4; ++k)
            px[k] = static_cast<unsigned char>((px[k] * a + 127) / 255);
    }
    return p;
}

void store(unsigned char* target, const unsigned char* px, Mode mode) {
    if (mode == Mode::Over)
        pixel_math::over(target, px);
    else
        std::copy(px, px + 4, target);
}

void draw_straight(RgbaPixels& target, const Square& sq, const RgbaPixels& tile,
                   const std::array<unsigned char, 256>& alpha, Mode mode) {
    const int x0 = std::max(0, sq.gx.lo - sq.left), x1 = std::min(target.width, sq.gx.hi - sq.left);
    if (x0 >= x1) return;
    parallel::for_rows(target.height, target.width, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int at = y + sq.top;
            if (at < sq.gy.lo || at >= sq.gy.hi) continue;
            const int n = at - sq.gy.start(sq.gy.index_of(at));
            if (n >= tile.height) continue;
            // Column within the tile, stepped along.
            long long i = sq.gx.index_of(x0 + sq.left);
            int m = x0 + sq.left - sq.gx.start(i), step = sq.gx.step_at(i);
            for (int x = x0; x < x1; ++x) {
                if (m < tile.width) {
                    const unsigned char* t = tile.pixel(m, n);
                    const unsigned char px[4] = {t[0], t[1], t[2], alpha[t[3]]};
                    store(target.pixel(x, y), px, mode);
                }
                if (++m == step) m = 0, step = sq.gx.step_at(++i);
            }
        }
    });
}

// Square position of the first of 4 taps along one axis, with the tile it falls in and its
// index within that tile's period kept up to date as the position moves by at most one pixel
// per output pixel.
struct Axis {
    const Starts& grid;
    int first = 0;      // floor(position) - 1
    long long tile = 0; // the period holding first
    int cell = 0;       // first - start of that period
    int step = 1;       // length of that period

    void start(double position) {
        first = pixel_math::fast_floor(position) - 1;
        tile = grid.index_of(first);
        cell = first - grid.start(tile);
        step = grid.step_at(tile);
    }
    void move_to(double position) {
        const int next = pixel_math::fast_floor(position) - 1;
        cell += next - first;
        if (cell < 0)
            step = grid.step_at(--tile), cell += step;
        else if (cell >= step)
            cell -= step, step = grid.step_at(++tile);
        first = next;
    }
    // Cell index of the 4 taps, or -1 where a tap falls between tiles or outside the square.
    void taps(int size, int (&cells)[4]) const {
        long long t = tile;
        for (int i = 0, c = cell, s = step; i < 4; ++i) {
            const int at = first + i;
            cells[i] = at >= grid.lo && at < grid.hi && c < size ? c : -1;
            if (++c == s) c = 0, s = grid.step_at(++t);
        }
    }
    // When all 4 taps lie between two tiles or outside the square: how many further pixels
    // along the row certainly stay so, the position moving by `delta` per pixel (rounded down,
    // less one, so that rounding never skips a pixel with ink). -1 when not blank.
    int blank_run(double position, double delta, int size) const {
        double lo = 0, hi = 0; // the positions over which this stretch stays blank
        if (first + 3 < grid.lo) {
            lo = -INFINITY, hi = grid.lo - 2;
        } else if (first >= grid.hi) {
            lo = grid.hi + 1, hi = INFINITY;
        } else if (cell >= size && cell + 3 < step) {
            lo = first - (cell - size) + 1;
            hi = first + (step - 4 - cell) + 2;
        } else {
            return -1;
        }
        const double room = delta > 0   ? (hi - position) / delta
                            : delta < 0 ? (position - lo) / -delta
                                        : INFINITY;
        return static_cast<int>(std::clamp(std::floor(room) - 1, 0.0, 1e9));
    }
};

void draw_rotated(RgbaPixels& target, const Square& sq, const RgbaPixels& tile, double angle,
                  const std::array<unsigned char, 256>& alpha, Mode mode) {
    std::vector<Float4> q(static_cast<size_t>(tile.width) * tile.height);
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x)
            q[static_cast<size_t>(y) * tile.width + x] = pixel_math::premultiply(tile.pixel(x, y));
    const std::array<double, 4> m = resample::clockwise(angle);
    const auto draw_rows = [&](int y0, int y1) {
        Axis ax{sq.gx}, ay{sq.gy};
        for (int y = y0; y < y1; ++y) {
            // The inverse of a rotation is its transpose; along a row the position moves by
            // (m[0], m[1]) per pixel.
            const double dx0 = sq.left - sq.cx, dy = y + sq.top - sq.cy;
            const double u0 = m[0] * dx0 + m[2] * dy + sq.cx, v0 = m[1] * dx0 + m[3] * dy + sq.cy;
            bool jumped = true;
            for (int x = 0; x < target.width; ++x) {
                const double u = u0 + x * m[0], v = v0 + x * m[1];
                if (jumped) {
                    ax.start(u);
                    ay.start(v);
                } else {
                    ax.move_to(u);
                    ay.move_to(v);
                }
                // Most pixels lie between tiles: skip whole stretches of them.
                const int run =
                    std::max(ax.blank_run(u, m[0], tile.width), ay.blank_run(v, m[1], tile.height));
                jumped = run > 0;
                if (run >= 0) {
                    x += run;
                    continue;
                }
                int cols[4], rows[4];
                ax.taps(tile.width, cols);
                ay.taps(tile.height, rows);
                const auto wx = pixel_math::bicubic_weights(static_cast<float>(u - (ax.first + 1)));
                const auto wy = pixel_math::bicubic_weights(static_cast<float>(v - (ay.first + 1)));
                Float4 acc{0, 0, 0, 0};
                for (int j = 0; j < 4; ++j) {
                    if (rows[j] < 0) continue;
                    const Float4* row = q.data() + static_cast<size_t>(rows[j]) * tile.width;
                    Float4 line{0, 0, 0, 0};
                    for (int i = 0; i < 4; ++i)
                        if (cols[i] >= 0) line += wx[i] * row[cols[i]];
                    acc += wy[j] * line;
                }
                unsigned char px[4];
                pixel_math::unpremultiply(acc, px);
                px[3] = alpha[px[3]];
                store(target.pixel(x, y), px, mode);
            }
        }
    };
    parallel::for_rows(target.height, static_cast<long long>(target.width) * 16, draw_rows);
}

// One axis of the square at full resolution: d pixels, every step.
Starts whole_grid(int d, int step) {
    return {static_cast<double>(step), 0, 0, d, step};
}

// The full-resolution square of a `canvas` sized render at `scale`, in the render's pixels:
// where its tiles start along one axis, and the crop's start, a whole pixel, with the fraction
// handed to the tiles' offset so that a tile's position is rounded once.
Starts scaled_grid(int d, int crop, int block, int scaled_block, int step, double scale,
                   int& crop_start, double& centre) {
    const double at = crop * scale;
    crop_start = static_cast<int>(std::floor(at));
    const double shift = crop_start - at;
    centre = (d * scale - 1) / 2 + shift; // pixel centres map to pixel centres
    Starts g;
    g.step = std::max(1.0, step * scale);
    g.offset = (block * scale - scaled_block) / 2 + shift;
    g.lo = g.start(0);
    g.hi = static_cast<int>(std::nearbyint(d * scale + shift));
    return g;
}

} // namespace

void draw_tiles(RgbaPixels& target, const VImage& block, const Grid& grid, double angle,
                int opacity, Mode mode, Band band) {
    if (grid.spacing < 0) throw std::invalid_argument("tiles with negative spacing would overlap");
    const QSize canvas = band.canvas.isEmpty() ? QSize(target.width, target.height) : band.canvas;
    const bool full = grid.scale == 1.0 || grid.full_block.isEmpty();
    // The full-resolution canvas this one is a reduced copy of.
    const QSize full_canvas =
        full ? canvas
             : QSize(static_cast<int>(std::nearbyint(canvas.width() / grid.scale)),
                     static_cast<int>(std::nearbyint(canvas.height() / grid.scale)));
    const QSize full_block = full ? QSize(block.width(), block.height()) : grid.full_block;
    const double diagonal = std::hypot(static_cast<double>(full_canvas.width()),
                                       static_cast<double>(full_canvas.height()));
    const int d = static_cast<int>(diagonal) + 2;
    const int step_x = std::max(1, full_block.width() + grid.spacing);
    const int step_y = std::max(1, full_block.height() + grid.spacing);
    const int left = d / 2 - full_canvas.width() / 2, top = d / 2 - full_canvas.height() / 2;
    Square sq;
    if (full) {
        sq.gx = whole_grid(d, step_x);
        sq.gy = whole_grid(d, step_y);
        sq.left = left;
        sq.top = top;
        sq.cx = sq.cy = (d - 1) / 2.0;
    } else {
        sq.gx = scaled_grid(d, left, full_block.width(), block.width(), step_x, grid.scale, sq.left,
                            sq.cx);
        sq.gy = scaled_grid(d, top, full_block.height(), block.height(), step_y, grid.scale, sq.top,
                            sq.cy);
    }
    sq.top += band.first_row;
    const RgbaPixels tile = pasted(block);
    const std::array<unsigned char, 256> alpha = pixel_math::opacity_table(opacity);
    if (resample::clockwise(angle) == std::array<double, 4>{1, 0, 0, 1})
        draw_straight(target, sq, tile, alpha, mode);
    else
        draw_rotated(target, sq, tile, angle, alpha, mode);
}

} // namespace tile_layer

namespace builders {

VImage make_tile_layer(QSize canvas_size, const VImage& block, int spacing, double angle) {
    RgbaPixels layer(canvas_size.width(), canvas_size.height());
    tile_layer::draw_tiles(layer, block, {spacing, 1.0, {}}, angle, 100, tile_layer::Mode::Replace);
    return vips_glue::to_image(std::move(layer));
}

} // namespace builders
