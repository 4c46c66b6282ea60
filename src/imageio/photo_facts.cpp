// SPDX-License-Identifier: MIT
#include "imageio/photo_facts.h"

#include "base/file_names.h"
#include "imageio/image_formats.h"
#include "imageio/image_header.h"
#include "imageio/photo_metadata.h"
#include "imageio/vips_glue.h"
#include "imageio/vips_include.h"

#include <QFile>
#include <optional>

namespace photo_facts {
namespace {

// Empty when the image has no field of that name. `fromRawData` does not copy, so the result is
// valid only while `image` is alive.
QByteArray blob(const vips::VImage& image, const char* name) {
    if (!image.get_typeof(name)) return {};
    size_t size = 0;
    const void* data = image.get_blob(name, &size);
    // The image holds the block while the facts are read.
    return QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size));
}

} // namespace

tokens::PhotoFacts of_image(const vips::VImage& image) {
    tokens::PhotoFacts facts =
        photo_metadata::facts({blob(image, VIPS_META_EXIF_NAME), blob(image, VIPS_META_XMP_NAME),
                               blob(image, VIPS_META_IPTC_NAME)});
    // Set after the metadata, because the facts come back without a size.
    facts.size = {image.width(), image.height()};
    return facts;
}

tokens::PhotoFacts read(const QString& path) {
    QFile file;
    // A non-empty result from `open_for_reading` means the file did not open; the facts are then
    // blank.
    if (!file_names::open_for_reading(file, path).isEmpty()) return {};
    const std::optional<image_formats::Format> format = image_formats::sniff(file.read(16));
    file.close();
    if (!format) return {};
    tokens::PhotoFacts facts;
    // For BMP only the size below is read.
    if (*format != image_formats::Format::Bmp) {
        try {
            const vips::VImage header = image_formats::open_lazily(
                *format, vips::VSource::new_from_file(file_names::encode(path).constData()),
                VIPS_FAIL_ON_NONE);
            facts = of_image(header);
        } catch (const vips::VError&) {
            // An unreadable header leaves the metadata blank, but the size is still tried.
            vips_glue::drop_error();
        }
    }
    // Replaces the size that `of_image` set, and is an empty QSize when `decoded_size` gives none.
    facts.size = image_header::decoded_size(path).value_or(QSize());
    return facts;
}

} // namespace photo_facts
