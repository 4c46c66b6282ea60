// SPDX-License-Identifier: MIT
#include "testutil_engine.h"

#include "imageio/vips_glue.h"

#include <QTest>
#include <cmath>
#include <glib.h>

namespace testutil {

QImage to_qimage(const vips::VImage& image) {
    const vips::VImage rgba = vips_glue::to_rgba(image);
    size_t size = 0;
    // write_to_memory returns a glib-allocated buffer of width * height * 4 bytes, rows packed,
    // which g_free releases below.
    void* data = rgba.write_to_memory(&size);
    QImage out(static_cast<const uchar*>(data), rgba.width(), rgba.height(), rgba.width() * 4,
               QImage::Format_RGBA8888);
    // The QImage above wraps the buffer without owning it, so it is deep-copied before the buffer
    // is freed.
    QImage copy = out.copy();
    g_free(data);
    return copy;
}

vips::VImage from_qimage(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray packed;
    // Rows are copied at width * 4 bytes each, dropping any padding QImage keeps at the end of a
    // line.
    for (int y = 0; y < rgba.height(); ++y)
        packed.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4);
    return vips_glue::from_rgba_bytes(reinterpret_cast<const uchar*>(packed.constData()),
                                      rgba.width(), rgba.height());
}

QImage solid(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(color);
    return image;
}

QString save_png(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG")) qFatal("cannot write test fixture %s", qPrintable(path));
    return path;
}

QRect ink_box(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) box |= QRect(x, y, 1, 1);
    return box;
}

LayerParams image_layer(const QString& path, int scale_percent) {
    LayerParams p;
    p.path = path;
    p.scale_percent = scale_percent;
    return p;
}

LayerParams caption_layer(const QString& content) {
    LayerParams p;
    p.enabled = true;
    p.content = content;
    p.font_path = DEJAVU;
    p.font_size = 24;
    // Yellow text at size 24, with the DejaVu font.
    p.color = Rgb{255, 255, 0};
    return p;
}

double psnr(const vips::VImage& a, const vips::VImage& b) {
    const double mse = (a.cast(VIPS_FORMAT_DOUBLE) - b.cast(VIPS_FORMAT_DOUBLE)).pow(2).avg();
    // Peak signal is 255, so equal images give infinity and an MSE of 1 gives 10 * log10(65025),
    // about 48.13 dB.
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace testutil
