// SPDX-License-Identifier: MIT
#include "model/output_formats.h"

#include "model/output_options.h"

namespace output_formats {

const std::vector<OutputFormat>& all() {
    using namespace output_options;
    // Under "original" the quality reaches JPEG and WEBP sources only, so the window does not
    // offer it there.
    static const std::vector<OutputFormat> table = {
        {FORMAT_ORIGINAL, QString(), "fmt_original", false, true},
        {FORMAT_JPEG, QStringLiteral(".jpg"), "fmt_jpeg", true, true},
        {FORMAT_PNG, QStringLiteral(".png"), "fmt_png", false, true},
        {FORMAT_WEBP, QStringLiteral(".webp"), "fmt_webp", true, true},
        {FORMAT_AVIF, QStringLiteral(".avif"), "fmt_avif", true, true},
        // libvips 8.14 writes JPEG XL with its colour profile but no EXIF or XMP.
        {FORMAT_JXL, QStringLiteral(".jxl"), "fmt_jxl", true, false},
    };
    return table;
}

QStringList ids() {
    QStringList out;
    for (const OutputFormat& f : all())
        out << f.id;
    return out;
}

const OutputFormat* find(const QString& id) {
    for (const OutputFormat& f : all())
        if (f.id == id) return &f;
    return nullptr;
}

} // namespace output_formats
