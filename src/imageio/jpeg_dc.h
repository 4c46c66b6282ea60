// SPDX-License-Identifier: MIT
// A progressive JPEG at an eighth of its size without reading most of it. At that scale libjpeg
// makes one pixel of each block of a full-resolution component from the block's DC coefficient
// alone, so that component's AC scans (most of the file, and most of the decoding) change no
// pixel and can be left out. Subsampled components keep theirs: they are drawn at 2x2 or more.
#pragma once

#include "imageio/vips_include.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace jpeg_dc {

// The JPEG stream in `file` without the AC scans (and their entropy-coded data) of the
// components whose identifiers are in `dc_only`; everything else in order, up to the end marker.
// nullopt when the marker structure is not plainly sound or the end marker is missing.
std::optional<QByteArray> without_ac_scans(const QByteArray& file, const std::vector<int>& dc_only);

// The progressive JPEG in `file` decoded at 1/8 scale, 8-bit RGB or grey, pixel for pixel as
// libvips' loader gives the whole file at that scale (whole blocks only: a partial last column
// or row of them is cut). nullopt when the file is sequential, under 8 pixels a side, not grey,
// YCbCr or RGB at 8 bits, has no full-resolution component, or libjpeg reports anything at all
// (the caller's normal decode then judges the file). The caller has checked the frame's size.
std::optional<vips::VImage> decode_eighth(const QByteArray& file);

} // namespace jpeg_dc
