// SPDX-License-Identifier: MIT
// Resampling of RGBA layers. Colour is weighted by alpha throughout (premultiply, resample,
// unpremultiply) so that a transparent surround leaves no dark fringe. Results are materialised.
#pragma once

#include "base/pixel_math.h"
#include "imageio/vips_glue.h"

#include <array>
#include <vector>

namespace resample {

// Lanczos3 resize of an 8-bit RGBA image to exactly `width` x `height`; the image itself when
// the size is unchanged.
vips::VImage resize_to(const vips::VImage& rgba, int width, int height);

// Clockwise rotation about the centre onto the smallest canvas that holds the result,
// transparent elsewhere. Multiples of 90 degrees move pixels exactly; other angles are bicubic.
vips::VImage rotate_expanded(const vips::VImage& rgba, double angle_degrees);

// Output pixel x, y takes the input at x - slope * y, y (bicubic), on a `width` wide canvas of
// the same height. Row 0 stays in place.
vips::VImage shear_right(const vips::VImage& rgba, double slope, int width);

// Clockwise rotation matrix a, b, c, d for angles measured on screen (y down); exact for
// multiples of 90 degrees.
std::array<double, 4> clockwise(double angle_degrees);

// Bicubic affine transform: output pixel (X, Y) of a `width` x `height` canvas takes the input
// at inverse * ((X, Y) - out_centre) + in_centre, in pixel-index coordinates; outside the input
// is transparent.
struct Mapping {
    std::array<double, 4> inverse;
    double in_cx = 0, in_cy = 0;
    double out_cx = 0, out_cy = 0;
};
vips_glue::RgbaPixels affine(const vips_glue::RgbaPixels& source, const Mapping& mapping, int width,
                             int height);

// The pixels premultiplied, row after row: what the resamplers weight.
std::vector<pixel_math::Float4> premultiplied(const vips_glue::RgbaPixels& pixels);

} // namespace resample
