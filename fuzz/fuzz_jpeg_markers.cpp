// SPDX-License-Identifier: MIT
// The JPEG marker walks on arbitrary bytes: no read past them, any orientation answered is the
// one the image library reads from the same file, and an embedded thumbnail chosen for the
// strip is one that fits the photo; the progressive shortcut of the strip keeps to its bounds.
#include "engine/context.h"
#include "imageio/embedded_thumb.h"
#include "imageio/image_formats.h"
#include "imageio/image_header.h"
#include "imageio/jpeg_dc.h"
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
    if (const std::optional<QByteArray> kept = jpeg_dc::without_ac_scans(bytes, {1})) {
        if (kept->size() > bytes.size() || !kept->startsWith("\xFF\xD8") ||
            !kept->endsWith("\xFF\xD9"))
            std::abort();
    }
    // Its caller has bounded the frame's size, as the decode does.
    if (head && qint64(head->stored.width()) * head->stored.height() <= (1 << 22))
        if (const std::optional<vips::VImage> eighth = jpeg_dc::decode_eighth(bytes))
            if (eighth->width() != head->stored.width() / 8 ||
                eighth->height() != head->stored.height() / 8 ||
                eighth->bands() != head->components)
                std::abort();
    // The walk only ever sees files sniffed as JPEG.
    if (!quick || image_formats::sniff(bytes) != image_formats::Format::Jpeg) return 0;
    if (*quick < 1 || *quick > 8) std::abort();
    const std::optional<int> library = library_orientation(bytes);
    if (library && *library != *quick) std::abort();
    return 0;
}
