// SPDX-License-Identifier: MIT
#include "core/resample.h"

#include "core/vips_glue.h"

#include <cmath>
#include <numbers>

using vips::VImage;

namespace resample {
namespace {

// Straight alpha again, rounded to 8 bits; the cast clips the overshoot of Lanczos and bicubic.
VImage unpremultiply_to_uchar(const VImage& premultiplied) {
    return vips_glue::tag_srgb(
        premultiplied.unpremultiply().linear(1.0, 0.5).cast(VIPS_FORMAT_UCHAR));
}

// Nearby the input edge the kernels read outside it; that must count as transparent.
VImage premultiplied(const VImage& rgba) {
    return rgba.cast(VIPS_FORMAT_FLOAT).premultiply();
}

} // namespace

std::vector<double> clockwise(double angle_degrees) {
    const double r = angle_degrees * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    return {c, -s, s, c};
}

VImage resize_to(const VImage& rgba, int width, int height) {
    if (rgba.width() == width && rgba.height() == height) return rgba;
    const double hscale = static_cast<double>(width) / rgba.width();
    const double vscale = static_cast<double>(height) / rgba.height();
    VImage out = premultiplied(rgba).resize(
        hscale, VImage::option()->set("vscale", vscale)->set("kernel", VIPS_KERNEL_LANCZOS3));
    // The library rounds the output size itself; pin it to the size asked for.
    if (out.width() != width || out.height() != height)
        out = out.embed(0, 0, width, height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
    return unpremultiply_to_uchar(out).copy_memory();
}

VImage affine_rgba(const VImage& rgba, const Affine& t) {
    const VImage out = premultiplied(rgba).affine(
        t.matrix, VImage::option()
                      ->set("interpolate", vips::VInterpolate::new_from_name("bicubic"))
                      ->set("premultiplied", true)
                      ->set("extend", VIPS_EXTEND_BACKGROUND)
                      ->set("background", std::vector<double>{0.0})
                      ->set("idx", -t.in_cx)
                      ->set("idy", -t.in_cy)
                      ->set("odx", t.out_cx)
                      ->set("ody", t.out_cy)
                      ->set("oarea", t.area));
    return unpremultiply_to_uchar(out);
}

VImage rotate_expanded(const VImage& rgba, double angle_degrees) {
    double a = std::fmod(angle_degrees, 360.0);
    if (a < 0) a += 360.0;
    if (a == 0.0) return rgba;
    if (a == 90.0) return rgba.rot(VIPS_ANGLE_D90).copy_memory();
    if (a == 180.0) return rgba.rot(VIPS_ANGLE_D180).copy_memory();
    if (a == 270.0) return rgba.rot(VIPS_ANGLE_D270).copy_memory();

    const std::vector<double> m = clockwise(a);
    const double w = rgba.width(), h = rgba.height();
    // A hair below the exact extent so that rounding noise does not add a column.
    const int rw = static_cast<int>(std::ceil(std::abs(m[0]) * w + std::abs(m[1]) * h - 1e-6));
    const int rh = static_cast<int>(std::ceil(std::abs(m[2]) * w + std::abs(m[3]) * h - 1e-6));
    // Pixel-index coordinates: the centre of a w-wide image is at (w - 1) / 2.
    return affine_rgba(
               rgba, {m, (w - 1) / 2, (h - 1) / 2, (rw - 1) / 2.0, (rh - 1) / 2.0, {0, 0, rw, rh}})
        .copy_memory();
}

VImage shear_right(const VImage& rgba, double slope, int width) {
    return affine_rgba(rgba, {{1.0, slope, 0.0, 1.0}, 0, 0, 0, 0, {0, 0, width, rgba.height()}})
        .copy_memory();
}

} // namespace resample
