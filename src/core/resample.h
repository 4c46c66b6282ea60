// SPDX-License-Identifier: MIT
// Resampling of RGBA layers. Colour is weighted by alpha throughout (premultiply, resample,
// unpremultiply) so that a transparent surround leaves no dark fringe.
#pragma once

#include "core/vips_include.h"
#include <vector>

namespace resample {

// Lanczos3 resize of an 8-bit RGBA image to exactly `width` x `height`; the image itself when
// the size is unchanged. Materialised.
vips::VImage resize_to(const vips::VImage& rgba, int width, int height);

// Clockwise rotation about the centre onto the smallest canvas that holds the result,
// transparent elsewhere. Multiples of 90 degrees move pixels exactly; other angles are bicubic.
// Materialised.
vips::VImage rotate_expanded(const vips::VImage& rgba, double angle_degrees);

// Output pixel x, y takes the input at x - slope * y, y (bicubic), on a `width` wide canvas of
// the same height. Row 0 stays in place. Materialised.
vips::VImage shear_right(const vips::VImage& rgba, double slope, int width);

// The window `area` (left, top, width, height) of a bicubic affine transform: output point
// (X, Y) = matrix * (p - in_centre) + out_centre, in pixel-index coordinates. Lazy; positions
// outside the input are transparent.
struct Affine {
    std::vector<double> matrix; // a, b, c, d
    double in_cx = 0, in_cy = 0;
    double out_cx = 0, out_cy = 0;
    std::vector<int> area;
};
vips::VImage affine_rgba(const vips::VImage& rgba, const Affine& transform);

// Clockwise rotation matrix for angles measured on screen (y down).
std::vector<double> clockwise(double angle_degrees);

} // namespace resample
