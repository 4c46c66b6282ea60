// SPDX-License-Identifier: MIT
// Before any Qt header: glib names a struct member "signals", a Qt macro.
#include <vips/vips8>

#include "core/image_encode.h"

#include <QBuffer>
#include <QImage>
#include <glib.h>
#include <memory>
#include <stdexcept>

namespace image_encode {

namespace {

using GBytes = std::unique_ptr<void, decltype(&g_free)>;

// The saver is picked by `suffix`, and "strip" drops metadata. The buffer libvips allocates stays
// owned by `owner`, which frees it with g_free once its bytes are copied into the QByteArray.
QByteArray _vips_encode(const vips::VImage& image, const char* suffix, vips::VOption* options) {
    void* buf = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &buf, &size, options->set("strip", true));
    const GBytes owner(buf, &g_free);
    return QByteArray(static_cast<const char*>(buf), qsizetype(size));
}

// libvips has no BMP saver; Qt's writer gives a plain 24-bit file.
QByteArray _bmp_encode(const vips::VImage& rgb) {
    // The QImage only wraps the packed pixels and expects three 8-bit bands with rows of width * 3
    // bytes (width 5 gives 15). Saving ends before `pixels` is freed.
    size_t size = 0;
    const GBytes pixels(rgb.write_to_memory(&size), &g_free);
    const QImage view(static_cast<const uchar*>(pixels.get()), rgb.width(), rgb.height(),
                      qsizetype(rgb.width()) * 3, QImage::Format_RGB888);
    QByteArray out;
    QBuffer device(&out);
    if (!device.open(QIODevice::WriteOnly) || !view.save(&device, "BMP"))
        throw std::runtime_error("BMP encoder failed");
    return out;
}

} // namespace

QByteArray encode_image(const vips::VImage& rgba, const QString& ext, int quality) {
    // JPEG and BMP get the first three bands, while PNG and WEBP keep alpha. Extensions are
    // matched exactly, lowercase and with the dot.
    const vips::VImage rgb = rgba.extract_band(0, vips::VImage::option()->set("n", 3));
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))
        return _vips_encode(rgb, ".jpg", vips::VImage::option()->set("Q", quality));
    if (ext == QLatin1String(".png")) return _vips_encode(rgba, ".png", vips::VImage::option());
    if (ext == QLatin1String(".webp"))
        return _vips_encode(rgba, ".webp", vips::VImage::option()->set("Q", quality));
    if (ext == QLatin1String(".bmp")) return _bmp_encode(rgb);
    // Any other extension is refused with std::runtime_error.
    throw std::runtime_error("no encoder for " + ext.toStdString());
}

} // namespace image_encode
