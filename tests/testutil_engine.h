// SPDX-License-Identifier: MIT
// Helpers of the engine tests: images in and out of the engine as QImage, overlay files.
#pragma once

#include "imageio/vips_include.h"
#include "model/overlay_params.h"

#include <QColor>
#include <QImage>
#include <QString>

namespace testutil {

inline const QString DEJAVU = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
inline const QString NOTO_CJK =
    QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");

// Engine image (1 to 4 bands, 8-bit) as an RGBA8888 QImage, for pixel checks.
QImage to_qimage(const vips::VImage& image);
// A QImage (any format) as an engine RGBA image.
vips::VImage from_qimage(const QImage& image);

// An image filled with one colour, alpha included.
QImage solid(int width, int height, QColor color);
// Saves `image` as PNG at `path` (fails the test on error) and returns the path.
QString save_png(const QImage& image, const QString& path);

// Peak signal-to-noise ratio of two 8-bit images of the same size, over every band.
double psnr(const vips::VImage& a, const vips::VImage& b);

// Bounding box of the pixels whose alpha is not 0; empty when there are none.
QRect ink_box(const QImage& image);

// A sticker or image watermark layer drawing the file at `path`.
LayerParams image_layer(const QString& path, int scale_percent);
// An enabled text layer drawing `content` in 24 px yellow DejaVu Sans.
LayerParams caption_layer(const QString& content);

} // namespace testutil
