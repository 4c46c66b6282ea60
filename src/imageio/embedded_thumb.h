// SPDX-License-Identifier: MIT
// A photo's own thumbnail in place of decoding the photo, when it can stand for it: a JPEG's EXIF
// thumbnail (the second image directory's small JPEG) or a HEIF/AVIF file's thumbnail item.
#pragma once

#include "imageio/image_io.h"

#include <QIODevice>
#include <QSize>
#include <optional>

namespace embedded_thumb {

// Whether a thumbnail of `thumb` pixels can stand for a photo of `photo` pixels shown within a
// `side` x `side` square (both upright): its longer side reaches `side` (or the photo's, when
// that is shorter), and its shape is the photo's within 1 %, or within the half pixel its own
// rounding allows. An edited photo whose old thumbnail no longer fits fails the second test.
bool fits(QSize thumb, QSize photo, int side);

// The thumbnail of the JPEG or HEIF/AVIF in `file` (from its first byte), decoded, upright as the
// photo is shown and through the photo's colour profile, with the photo's upright size; nullopt
// when there is none, it does not fit(), or anything about it is not plainly sound.
std::optional<image_io::Reduced> read(QIODevice& file, int side);

} // namespace embedded_thumb
