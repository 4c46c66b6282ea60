// SPDX-License-Identifier: MIT
// The JPEG marker walks on arbitrary bytes: no read past them, any orientation answered is the
// one the image library reads from the same file, and an embedded thumbnail chosen for the
// strip is one that fits the photo.
#include "engine/context.h"
#include "imageio/embedded_thumb.h"
#include "imageio/image_formats.h"
#include "imageio/image_header.h"
#include "library_orientation.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // QBuffer warns of every seek past its end; a file just fails the next read.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static const engine::Context context;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const std::optional<int> quick = image_header::jpeg_orientation(device);
    // Both walks read the same segments alike.
    const std::optional<image_header::JpegHead> head = image_header::jpeg_head(device);
    if (head && (!quick || head->orientation != *quick)) std::abort();
    if (const std::optional<image_io::Reduced> embedded = embedded_thumb::read(device, 4)) {
        const QSize shown(embedded->image.width(), embedded->image.height());
        if (!head || !embedded_thumb::fits(shown, embedded->full_size, 4)) std::abort();
    }
    // The walk only ever sees files sniffed as JPEG.
    if (!quick || image_formats::sniff(bytes) != image_formats::Format::Jpeg) return 0;
    if (*quick < 1 || *quick > 8) std::abort();
    const std::optional<int> library = library_orientation(bytes);
    if (library && *library != *quick) std::abort();
    return 0;
}
