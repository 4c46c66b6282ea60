// SPDX-License-Identifier: MIT
#include "core/image_header.h"

#include "core/image_formats.h"
#include "core/image_io.h"

#include <QFile>

namespace image_header {

// This returns 1 (upright) when the file can't be opened, its first 16 bytes match no format, it
// is BMP, or libvips fails on the header. VIPS_FAIL_ON_NONE keeps damaged pixel data from
// mattering, and the error buffer is cleared after a failure.
int orientation(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const std::optional<image_formats::Format> format = image_formats::sniff(file.read(16));
    file.close();
    if (!format || *format == image_formats::Format::Bmp) return 1;
    image_io::init_vips();
    try {
        // Only the header is read.
        return image_formats::orientation(image_formats::open_lazily(
            *format, vips::VSource::new_from_file(QFile::encodeName(path).constData()),
            VIPS_FAIL_ON_NONE));
    } catch (const vips::VError&) {
        vips_error_clear();
        return 1;
    }
}

// Orientations 5 to 8 include a quarter turn, so width and height swap. A 4000 x 3000 file with
// orientation 6 gives 3000 x 4000.
QSize upright_size(const QString& path, QSize stored) {
    return orientation(path) >= 5 ? stored.transposed() : stored;
}

} // namespace image_header
