// SPDX-License-Identifier: MIT
// Embedded colour profiles: outputs carry no metadata, so pixels described by a profile other
// than sRGB are converted to sRGB while decoding, and look the same without it.
#pragma once

#include "imageio/vips_include.h"

namespace colour_profile {

// `decoded` converted to sRGB through its embedded profile when that profile renders otherwise
// than sRGB (within one level), and always for CMYK with a profile. Without a profile, with an
// sRGB one, or with a profile the colour library cannot use, `decoded` itself is returned:
// pixel for pixel as stored. Lazy; the alpha band passes through.
vips::VImage to_srgb(const vips::VImage& decoded);

} // namespace colour_profile
