// SPDX-License-Identifier: MIT
// The EXIF readers on arbitrary bytes: no read past the block; any orientation answered is the
// one the image library reads from a JPEG carrying the same block; an embedded thumbnail chosen
// for the strip is one that fits the photo.
#include "engine/context.h"
#include "imageio/embedded_thumb.h"
#include "imageio/image_header.h"
#include "imageio/vips_include.h"
#include "library_orientation.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A plain 8 x 8 colour JPEG without its start marker, to follow the EXIF segment.
QByteArray g_body;

// The side the embedded thumbnail must reach: half the photo's.
constexpr int SIDE = 4;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const engine::Context context;
    const vips::VImage black = vips::VImage::black(8, 8, vips::VImage::option()->set("bands", 3));
    void* buffer = nullptr;
    size_t length = 0;
    black.write_to_buffer(".jpg", &buffer, &length, vips::VImage::option()->set("strip", true));
    g_body = QByteArray(static_cast<const char*>(buffer), qsizetype(length)).mid(2);
    g_free(buffer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray tiff =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray thumb = image_header::exif_thumbnail(tiff);
    if (!thumb.isEmpty() && thumb.size() > tiff.size() - 8) std::abort();
    const qsizetype length = 2 + 6 + tiff.size();
    if (length > 0xFFFF) return 0; // more than one segment holds
    QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE1", 4) + char(length >> 8) + char(length & 0xFF) +
                      QByteArray("Exif\0\0", 6) + tiff + g_body;

    QBuffer device(&jpeg);
    device.open(QIODevice::ReadOnly);
    if (const std::optional<image_io::Reduced> embedded = embedded_thumb::read(device, SIDE)) {
        const QSize shown(embedded->image.width(), embedded->image.height());
        if (embedded->full_size.width() * embedded->full_size.height() != 64 ||
            !embedded_thumb::fits(shown, embedded->full_size, SIDE))
            std::abort();
    }

    const std::optional<int> quick = image_header::exif_orientation(tiff);
    if (!quick) return 0;
    if (*quick < 1 || *quick > 8) std::abort();
    const std::optional<int> library = library_orientation(jpeg);
    if (library && *library != *quick) std::abort();
    return 0;
}
