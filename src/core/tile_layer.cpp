// SPDX-License-Identifier: MIT
// The tiled text watermark layer. The d x d square of tiles is never allocated: it is one
// period of the pattern repeated lazily, and only the W x H window that survives the crop is
// ever computed, pixel for pixel as rotating the whole square and cutting out its centre would.
#include "core/builders.h"

#include "core/resample.h"
#include "core/vips_glue.h"

#include <cmath>
#include <stdexcept>

using vips::VImage;

namespace builders {

VImage make_tile_layer(QSize canvas_size, const VImage& block, int spacing, double angle) {
    if (spacing < 0) throw std::invalid_argument("make_tile_layer: negative spacing");
    const int w = canvas_size.width(), h = canvas_size.height();
    const double diagonal = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h);
    const int d = static_cast<int>(diagonal) + 2;
    const int step_x = std::max(1, block.width() + spacing);
    const int step_y = std::max(1, block.height() + spacing);

    // Pasting onto a transparent square with the block's alpha as mask turns every channel,
    // alpha included, into round(v * a / 255). Never exactly .5 away, as 255 is odd.
    const VImage alpha = block.extract_band(3);
    const VImage pasted = (block * alpha).linear(1.0 / 255.0, 0.5).cast(VIPS_FORMAT_UCHAR);
    // Tiles do not overlap, so one period is the pasted block on a transparent cell.
    const VImage cell = pasted.embed(0, 0, step_x, step_y,
                                     VImage::option()
                                         ->set("extend", VIPS_EXTEND_BACKGROUND)
                                         ->set("background", std::vector<double>{0.0}));
    const int across = (d + step_x - 1) / step_x, down = (d + step_y - 1) / step_y;
    const VImage square = vips_glue::tag_srgb(cell.replicate(across, down).crop(0, 0, d, d));

    const int left = d / 2 - w / 2, top = d / 2 - h / 2;
    if (angle == 0.0) return square.crop(left, top, w, h);
    const double centre = (d - 1) / 2.0;
    return resample::affine_rgba(
        square, {resample::clockwise(angle), centre, centre, centre, centre, {left, top, w, h}});
}

} // namespace builders
