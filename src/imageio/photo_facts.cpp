// SPDX-License-Identifier: MIT
#include "imageio/photo_facts.h"

#include "base/file_names.h"
#include "imageio/image_formats.h"
#include "imageio/image_header.h"
#include "imageio/tiff_bytes.h"
#include "imageio/vips_glue.h"
#include "imageio/vips_include.h"

#include <QFile>
#include <map>
#include <optional>

namespace photo_facts {
namespace {

using tiff_bytes::u16;
using tiff_bytes::u32;

constexpr int TAG_MAKE = 0x010F;
constexpr int TAG_MODEL = 0x0110;
constexpr int TAG_DATE_TIME = 0x0132;
constexpr int TAG_EXIF_IFD = 0x8769;
constexpr int TAG_DATE_TIME_ORIGINAL = 0x9003;
constexpr int TAG_LENS_MODEL = 0xA434;
constexpr int TYPE_ASCII = 2;
constexpr int TYPE_LONG = 4;

// One directory's entries of interest: ASCII texts by tag, and the EXIF directory's offset.
struct Directory {
    std::map<int, QString> texts;
    std::optional<qint64> exif_ifd;
};

Directory read_directory(const uchar* d, qint64 n, qint64 at, bool big) {
    Directory dir;
    if (at < 8 || at + 2 > n) return dir;
    const qint64 entries = u16(d + at, big);
    for (qint64 i = 0; i < entries && at + 2 + 12 * (i + 1) <= n; ++i) {
        const uchar* e = d + at + 2 + 12 * i;
        const int tag = u16(e, big), type = u16(e + 2, big);
        const qint64 count = u32(e + 4, big);
        if (tag == TAG_EXIF_IFD && type == TYPE_LONG && count == 1) {
            dir.exif_ifd = u32(e + 8, big);
        } else if (type == TYPE_ASCII && count > 0) {
            // Up to four bytes sit in the entry itself, longer texts at an offset.
            const qint64 where = count <= 4 ? (e + 8 - d) : qint64(u32(e + 8, big));
            if (where + count > n) continue;
            QByteArray text(reinterpret_cast<const char*>(d + where), count);
            if (const qsizetype nul = text.indexOf('\0'); nul >= 0) text.truncate(nul);
            dir.texts[tag] = QString::fromUtf8(text).trimmed();
        }
    }
    return dir;
}

} // namespace

tokens::PhotoFacts parse_exif(const QByteArray& block) {
    const QByteArray tiff = block.startsWith(QByteArrayLiteral("Exif\0\0")) ? block.mid(6) : block;
    const auto* d = reinterpret_cast<const uchar*>(tiff.constData());
    const qint64 n = tiff.size();
    tokens::PhotoFacts facts;
    if (n < 8) return facts;
    const bool big = d[0] == 'M' && d[1] == 'M';
    if ((!big && !(d[0] == 'I' && d[1] == 'I')) || u16(d + 2, big) != 42) return facts;
    Directory first = read_directory(d, n, u32(d + 4, big), big);
    Directory exif;
    if (first.exif_ifd) exif = read_directory(d, n, *first.exif_ifd, big);
    facts.make = first.texts[TAG_MAKE];
    facts.model = first.texts[TAG_MODEL];
    facts.taken = exif.texts[TAG_DATE_TIME_ORIGINAL];
    // A blank original date ("    :  :  ") counts as missing too; the token rules check the form.
    if (facts.taken.isEmpty()) facts.taken = first.texts[TAG_DATE_TIME];
    facts.lens = exif.texts[TAG_LENS_MODEL];
    return facts;
}

tokens::PhotoFacts of_image(const vips::VImage& image) {
    tokens::PhotoFacts facts;
    if (image.get_typeof(VIPS_META_EXIF_NAME)) {
        size_t size = 0;
        const void* data = image.get_blob(VIPS_META_EXIF_NAME, &size);
        facts = parse_exif(QByteArray(static_cast<const char*>(data), qsizetype(size)));
    }
    facts.size = {image.width(), image.height()};
    return facts;
}

tokens::PhotoFacts read(const QString& path) {
    QFile file;
    if (!file_names::open_for_reading(file, path).isEmpty()) return {};
    const std::optional<image_formats::Format> format = image_formats::sniff(file.read(16));
    file.close();
    if (!format) return {};
    tokens::PhotoFacts facts;
    if (*format != image_formats::Format::Bmp) {
        try {
            const vips::VImage header = image_formats::open_lazily(
                *format, vips::VSource::new_from_file(file_names::encode(path).constData()),
                VIPS_FAIL_ON_NONE);
            facts = of_image(header);
        } catch (const vips::VError&) {
            vips_glue::drop_error();
        }
    }
    facts.size = image_header::decoded_size(path).value_or(QSize());
    return facts;
}

} // namespace photo_facts
