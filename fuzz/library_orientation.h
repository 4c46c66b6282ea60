// SPDX-License-Identifier: MIT
// What the image library itself reads as a JPEG's orientation: the reference the header readers
// must agree with. nullopt when the library cannot open the bytes.
#pragma once

#include "imageio/image_formats.h"

#include <QByteArray>
#include <optional>

inline std::optional<int> library_orientation(const QByteArray& jpeg) {
    try {
        return image_formats::orientation(image_formats::open_lazily(
            image_formats::Format::Jpeg,
            vips::VSource::new_from_memory(jpeg.constData(), size_t(jpeg.size())),
            VIPS_FAIL_ON_NONE));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}
