// SPDX-License-Identifier: MIT
// Arithmetic shared by the engine's resampling kernels: premultiplied RGBA as four floats,
// and the two resampling kernels (bicubic, Lanczos3).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace pixel_math {

// Premultiplied r, g, b, a; a runs from 0 to 255.
using Float4 = float __attribute__((vector_size(16)));

inline Float4 premultiply(const unsigned char* p) {
    const float f = p[3] / 255.0f;
    return Float4{p[0] * f, p[1] * f, p[2] * f, static_cast<float>(p[3])};
}

// floor() without a library call, for values well inside the int range.
inline int fast_floor(double v) {
    const int i = static_cast<int>(v);
    return v < i ? i - 1 : i;
}

inline unsigned char to_byte(float v) {
    return static_cast<unsigned char>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// Back to straight 8-bit RGBA, rounded; resampling overshoot is clipped.
inline void unpremultiply(Float4 v, unsigned char* out) {
    const float a = v[3];
    if (a <= 0.0f) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const float k = 255.0f / a;
    out[0] = to_byte(v[0] * k);
    out[1] = to_byte(v[1] * k);
    out[2] = to_byte(v[2] * k);
    out[3] = to_byte(a);
}

// Catmull-Rom weights (bicubic, a = -0.5) of the taps at -1, 0, 1, 2 for a position t in [0, 1).
inline std::array<float, 4> bicubic_weights(float t) {
    const float t2 = t * t, t3 = t2 * t;
    return {-0.5f * t3 + t2 - 0.5f * t, 1.5f * t3 - 2.5f * t2 + 1.0f,
            -1.5f * t3 + 2.0f * t2 + 0.5f * t, 0.5f * t3 - 0.5f * t2};
}

// Straight-alpha source-over of one pixel; exact for the opaque and transparent cases.
inline void over(unsigned char* d, const unsigned char* s) {
    const unsigned sa = s[3];
    if (sa == 0) return;
    if (sa == 255) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
        return;
    }
    if (d[3] == 255) {
        // The general formula below with da = 255, reduced: the same results, no division
        // by a variable (photos are opaque, so this is the common case).
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<unsigned char>((s[k] * sa + d[k] * (255 - sa) + 127) / 255);
        return;
    }
    // Weights scaled by 255: source sa * 255, destination da * (255 - sa).
    const unsigned dw = d[3] * (255 - sa);
    const unsigned aw = sa * 255 + dw;
    for (int k = 0; k < 3; ++k)
        d[k] = static_cast<unsigned char>((s[k] * sa * 255 + d[k] * dw + aw / 2) / aw);
    d[3] = static_cast<unsigned char>((aw + 127) / 255);
}

// over() onto an opaque pixel stored as three bytes: the colour over() gives; alpha stays 255.
inline void over_opaque(unsigned char* d, const unsigned char* s) {
    const unsigned sa = s[3];
    if (sa == 0) return;
    if (sa == 255) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
        return;
    }
    for (int k = 0; k < 3; ++k)
        d[k] = static_cast<unsigned char>((s[k] * sa + d[k] * (255 - sa) + 127) / 255);
}

// int(a * p / 100) for every alpha a, p = max(0, opacity): a * p is exact, only the division
// rounds. Opacity 100 or more keeps every alpha.
inline std::array<unsigned char, 256> opacity_table(int opacity) {
    std::array<unsigned char, 256> table{};
    const int p = std::clamp(opacity, 0, 100);
    for (int a = 0; a < 256; ++a)
        table[a] = static_cast<unsigned char>(static_cast<double>(a * p) / 100.0);
    return table;
}

inline double lanczos3(double x) {
    if (x == 0.0) return 1.0;
    if (x <= -3.0 || x >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

} // namespace pixel_math
