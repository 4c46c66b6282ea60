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

struct Square {
    int d = 0; // side: int(diagonal) + 2
    int step_x = 1, step_y = 1;
    int left = 0, top = 0; // where the crop of the target's first row starts
};

int floor_mod(int a, int b) {
    const int m = a % b;
    return m < 0 ? m + b : m;
}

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
    parallel::for_rows(target.height, target.width, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int n = (y + sq.top) % sq.step_y;
            if (n >= tile.height) continue;
            int m = sq.left % sq.step_x; // column within the tile period, stepped along
            for (int x = 0; x < target.width; ++x, m = m + 1 == sq.step_x ? 0 : m + 1) {
                if (m >= tile.width) continue;
                const unsigned char* t = tile.pixel(m, n);
                const unsigned char px[4] = {t[0], t[1], t[2], alpha[t[3]]};
                store(target.pixel(x, y), px, mode);
            }
        }
    });
}

// Square position of the first of 4 taps along one axis, with its index within the tile period
// kept up to date as the position moves by at most one pixel per output pixel.
struct Axis {
    int first = 0; // floor(position) - 1
    int cell = 0;  // first mod step
    int step = 1;

    void start(double position) {
        first = pixel_math::fast_floor(position) - 1;
        cell = floor_mod(first, step);
    }
    void move_to(double position) {
        const int next = pixel_math::fast_floor(position) - 1;
        cell += next - first;
        if (cell < 0)
            cell += step;
        else if (cell >= step)
            cell -= step;
        first = next;
    }
    // Whether all 4 taps lie on one tile's pixels, in a row.
    bool inside(int d, int size) const { return first >= 0 && first + 3 < d && cell + 3 < size; }
    // Cell index of the 4 taps, or -1 where a tap falls between tiles or outside the square.
    void taps(int d, int size, int (&cells)[4]) const {
        for (int i = 0, c = cell; i < 4; ++i, c = c + 1 == step ? 0 : c + 1) {
            const int at = first + i;
            cells[i] = at >= 0 && at < d && c < size ? c : -1;
        }
    }
    // When all 4 taps lie between two tiles or outside the square: how many further pixels
    // along the row certainly stay so, the position moving by `delta` per pixel (rounded down,
    // less one, so that rounding never skips a pixel with ink). -1 when not blank.
    int blank_run(double position, double delta, int d, int size) const {
        double lo = 0, hi = 0; // the positions over which this stretch stays blank
        if (first + 3 < 0) {
            lo = -INFINITY, hi = -2;
        } else if (first >= d) {
            lo = d + 1, hi = INFINITY;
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

// For each 4 x 4 window of the tile (named by its top-left pixel): 0 when it holds ink (alpha
// above 0), else how many pixels along any row of the turned square are certainly blank from
// here on: the chessboard distance to the nearest window with ink, or to the edge of the
// windows that fit in the tile, whichever is nearer (a pixel step moves the window by at most
// one cell on each axis). Windows running off the tile are never looked up.
std::vector<unsigned char> clear_windows(const RgbaPixels& tile) {
    const int w = tile.width, h = tile.height;
    std::vector<unsigned char> across(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x + 3 < w; ++x) {
            const unsigned char* p = tile.pixel(x, y);
            across[static_cast<size_t>(y) * w + x] = (p[3] | p[7] | p[11] | p[15]) != 0;
        }
    constexpr int FAR = 255;
    std::vector<int> dist(across.size(), FAR);
    for (int y = 0; y + 3 < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t at = static_cast<size_t>(y) * w + x;
            if (across[at] | across[at + w] | across[at + 2 * w] | across[at + 3 * w]) dist[at] = 0;
        }
    // Two sweeps of the 8-neighbour distance, which is the chessboard distance.
    const auto relax = [&](int x, int y, int dx, int dy, int& d) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < w && ny < h)
            d = std::min(d, dist[static_cast<size_t>(ny) * w + nx] + 1);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int& d = dist[static_cast<size_t>(y) * w + x];
            relax(x, y, -1, 0, d), relax(x, y, -1, -1, d), relax(x, y, 0, -1, d), relax(x, y, 1, -1, d);
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            int& d = dist[static_cast<size_t>(y) * w + x];
            relax(x, y, 1, 0, d), relax(x, y, 1, 1, d), relax(x, y, 0, 1, d), relax(x, y, -1, 1, d);
        }
    std::vector<unsigned char> out(across.size(), 0);
    for (int y = 0; y + 3 < h; ++y)
        for (int x = 0; x + 3 < w; ++x) {
            const size_t at = static_cast<size_t>(y) * w + x;
            const int edge = std::min({x + 1, w - 3 - x, y + 1, h - 3 - y});
            out[at] = static_cast<unsigned char>(std::min({dist[at], edge, FAR}));
        }
    return out;
}

void draw_rotated(RgbaPixels& target, const Square& sq, const RgbaPixels& tile,
                  const std::vector<Float4>& q, const std::vector<unsigned char>& clear, double angle,
                  const std::array<unsigned char, 256>& alpha, Mode mode) {
    const std::array<double, 4> m = resample::clockwise(angle);
    const double c = (sq.d - 1) / 2.0; // centre of the square in pixel-index coordinates
    const auto draw_rows = [&](int y0, int y1) {
        Axis ax{0, 0, sq.step_x}, ay{0, 0, sq.step_y};
        for (int y = y0; y < y1; ++y) {
            // The inverse of a rotation is its transpose; along a row the position moves by
            // (m[0], m[1]) per pixel.
            const double dx0 = sq.left - c, dy = y + sq.top - c;
            const double u0 = m[0] * dx0 + m[2] * dy + c, v0 = m[1] * dx0 + m[3] * dy + c;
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
                const int run = std::max(ax.blank_run(u, m[0], sq.d, tile.width),
                                         ay.blank_run(v, m[1], sq.d, tile.height));
                jumped = run > 0;
                if (run >= 0) {
                    x += run;
                    continue;
                }
                const bool inside = ax.inside(sq.d, tile.width) && ay.inside(sq.d, tile.height);
                // Taps without ink give a transparent pixel, which changes nothing in either mode.
                if (inside) {
                    if (const int blank = clear[static_cast<size_t>(ay.cell) * tile.width + ax.cell]) {
                        x += blank - 1;
                        jumped = blank > 1;
                        continue;
                    }
                }
                const auto wx = pixel_math::bicubic_weights(static_cast<float>(u - (ax.first + 1)));
                const auto wy = pixel_math::bicubic_weights(static_cast<float>(v - (ay.first + 1)));
                Float4 acc{0, 0, 0, 0};
                if (inside) {
                    // The same sums in the same order as below, whose leading zero only
                    // changes the sign of a zero.
                    const Float4* p = q.data() + static_cast<size_t>(ay.cell) * tile.width + ax.cell;
                    for (int j = 0; j < 4; ++j, p += tile.width)
                        acc += wy[j] * (wx[0] * p[0] + wx[1] * p[1] + wx[2] * p[2] + wx[3] * p[3]);
                } else {
                    int cols[4], rows[4];
                    ax.taps(sq.d, tile.width, cols);
                    ay.taps(sq.d, tile.height, rows);
                    for (int j = 0; j < 4; ++j) {
                        if (rows[j] < 0) continue;
                        const Float4* row = q.data() + static_cast<size_t>(rows[j]) * tile.width;
                        Float4 line{0, 0, 0, 0};
                        for (int i = 0; i < 4; ++i)
                            if (cols[i] >= 0) line += wx[i] * row[cols[i]];
                        acc += wy[j] * line;
                    }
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

// ink_centre of pixels already read.
QPointF centre_of(const RgbaPixels& p) {
    double x = 0, y = 0, sum = 0;
    for (int row = 0; row < p.height; ++row)
        for (int col = 0; col < p.width; ++col) {
            const double a = p.pixel(col, row)[3];
            x += a * col, y += a * row, sum += a;
        }
    return sum > 0 ? QPointF(x / sum, y / sum) : QPointF((p.width - 1) / 2.0, (p.height - 1) / 2.0);
}

// A reduced render (the preview) along one axis, in its own pixels: tile i's block has its
// first pixel at i * step + offset, not rounded, so that its ink lands where the full-size
// output's, reduced, shows it; rounding moved the thin strokes of small text by up to half a
// pixel.
struct ReducedAxis {
    double step = 1, offset = 0;
    long long tiles = 0; // on the full-resolution square
    int size = 0;        // of the reduced block

    // Bicubic taps at `position`: block index and weight, four per tile the taps reach (two
    // tiles at most, on a tight grid).
    int taps(double position, int (&index)[8], float (&weight)[8]) const {
        int n = 0;
        long long i = static_cast<long long>(std::floor((position + 2 - offset) / step));
        for (i = std::min(i, tiles - 1); i >= 0; --i) {
            const double t = position - (static_cast<double>(i) * step + offset);
            if (t >= size + 1) break; // in the gap after tile i; earlier tiles lie further off
            const int f = pixel_math::fast_floor(t);
            const auto w = pixel_math::bicubic_weights(static_cast<float>(t - f));
            for (int k = 0; k < 4; ++k)
                if (f - 1 + k >= 0 && f - 1 + k < size) index[n] = f - 1 + k, weight[n++] = w[k];
        }
        return n;
    }
};

struct Reduced {
    ReducedAxis x, y;
    int left = 0, top = 0; // where the crop of the target's first row starts
    double cx = 0, cy = 0; // the centre of the turn
};

// The block is not pasted: at full resolution pasting thins only the outermost pixel of each
// stroke, but a reduced stroke is mostly edge, and pasting it would lose most of its ink.
void draw_reduced(RgbaPixels& target, const Reduced& r, const RgbaPixels& tile,
                  const std::vector<Float4>& q, double angle,
                  const std::array<unsigned char, 256>& alpha, Mode mode) {
    const std::array<double, 4> m = resample::clockwise(angle);
    parallel::for_rows(
        target.height, static_cast<long long>(target.width) * 16, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const double dx0 = r.left - r.cx, dy = y + r.top - r.cy;
                const double u0 = m[0] * dx0 + m[2] * dy + r.cx, v0 = m[1] * dx0 + m[3] * dy + r.cy;
                for (int x = 0; x < target.width; ++x) {
                    int cols[8], rows[8];
                    float wx[8], wy[8];
                    const int nx = r.x.taps(u0 + x * m[0], cols, wx);
                    if (!nx) continue;
                    const int ny = r.y.taps(v0 + x * m[1], rows, wy);
                    Float4 acc{0, 0, 0, 0};
                    for (int j = 0; j < ny; ++j) {
                        const Float4* row = q.data() + static_cast<size_t>(rows[j]) * tile.width;
                        Float4 line{0, 0, 0, 0};
                        for (int i = 0; i < nx; ++i)
                            line += wx[i] * row[cols[i]];
                        acc += wy[j] * line;
                    }
                    unsigned char px[4];
                    pixel_math::unpremultiply(acc, px);
                    px[3] = alpha[px[3]];
                    store(target.pixel(x, y), px, mode);
                }
            }
        });
}

// The reduced axis of a render at `scale` whose crop starts at `crop` on the full-resolution
// square of side d: the crop's start a whole pixel, the fraction handed to the tiles' offset.
// Each reduced block sits with its ink centre where the full block's, scaled, lies.
ReducedAxis reduced_axis(int d, int crop, int full_step, double full_centre, double centre,
                         int size, double scale, int& crop_start, double& turn_centre) {
    const double at = crop * scale;
    crop_start = static_cast<int>(std::floor(at));
    const double shift = crop_start - at;
    turn_centre = (d * scale - 1) / 2 + shift; // pixel centres map to pixel centres
    ReducedAxis a;
    a.step = full_step * scale;
    a.offset = (full_centre + 0.5) * scale - 0.5 - centre + shift;
    a.tiles = (d + full_step - 1) / full_step;
    a.size = size;
    return a;
}

} // namespace

QPointF ink_centre(const VImage& block) {
    return centre_of(vips_glue::read_pixels(block));
}

Tiles::Tiles(const VImage& block, const Grid& grid, double angle, int opacity)
    : _grid(grid), _angle(angle), _alpha(pixel_math::opacity_table(opacity)),
      _block(block.width(), block.height()) {
    if (grid.spacing < 0) throw std::invalid_argument("tiles with negative spacing would overlap");
    _reduced = grid.scale != 1.0 && !grid.full_block.isEmpty();
    if (_reduced) {
        _pixels = vips_glue::read_pixels(block);
        _centre = centre_of(_pixels);
    } else {
        _pixels = pasted(block);
        _straight = resample::clockwise(angle) == std::array<double, 4>{1, 0, 0, 1};
    }
    if (!_straight) _premultiplied = resample::premultiplied(_pixels);
    if (!_reduced && !_straight) _clear = clear_windows(_pixels);
}

void Tiles::draw(RgbaPixels& target, Mode mode, Band band) const {
    const QSize canvas = band.canvas.isEmpty() ? QSize(target.width, target.height) : band.canvas;
    if (_reduced) {
        // The full-resolution canvas this one is a reduced copy of, and its square.
        const QSize full(static_cast<int>(std::nearbyint(canvas.width() / _grid.scale)),
                         static_cast<int>(std::nearbyint(canvas.height() / _grid.scale)));
        const int d = static_cast<int>(std::hypot(static_cast<double>(full.width()),
                                                  static_cast<double>(full.height()))) +
                      2;
        Reduced r;
        r.x = reduced_axis(
            d, d / 2 - full.width() / 2, std::max(1, _grid.full_block.width() + _grid.spacing),
            _grid.full_centre.x(), _centre.x(), _block.width(), _grid.scale, r.left, r.cx);
        r.y = reduced_axis(
            d, d / 2 - full.height() / 2, std::max(1, _grid.full_block.height() + _grid.spacing),
            _grid.full_centre.y(), _centre.y(), _block.height(), _grid.scale, r.top, r.cy);
        r.top += band.first_row;
        draw_reduced(target, r, _pixels, _premultiplied, _angle, _alpha, mode);
        return;
    }
    const double diagonal =
        std::hypot(static_cast<double>(canvas.width()), static_cast<double>(canvas.height()));
    Square sq;
    sq.d = static_cast<int>(diagonal) + 2;
    sq.step_x = std::max(1, _block.width() + _grid.spacing);
    sq.step_y = std::max(1, _block.height() + _grid.spacing);
    sq.left = sq.d / 2 - canvas.width() / 2;
    sq.top = sq.d / 2 - canvas.height() / 2 + band.first_row;
    if (_straight)
        draw_straight(target, sq, _pixels, _alpha, mode);
    else
        draw_rotated(target, sq, _pixels, _premultiplied, _clear, _angle, _alpha, mode);
}

void draw_tiles(RgbaPixels& target, const VImage& block, const Grid& grid, double angle,
                int opacity, Mode mode, Band band) {
    Tiles(block, grid, angle, opacity).draw(target, mode, band);
}

} // namespace tile_layer

namespace builders {

VImage make_tile_layer(QSize canvas_size, const VImage& block, int spacing, double angle) {
    RgbaPixels layer(canvas_size.width(), canvas_size.height());
    tile_layer::draw_tiles(layer, block, {spacing, 1.0, {}, {}}, angle, 100,
                           tile_layer::Mode::Replace);
    return vips_glue::to_image(std::move(layer));
}

} // namespace builders
