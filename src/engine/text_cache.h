// SPDX-License-Identifier: MIT
// Drawn text blocks, kept while they are asked for again: the preview draws the same text on
// every refresh, and a batch the same text on every photo of one size.
#pragma once

#include "imageio/vips_include.h"
#include "model/overlay_params.h"

#include <QString>
#include <functional>

namespace text_cache {

// Everything the drawn block depends on; the font file's size and modification time too, so a
// font replaced under the same name is drawn afresh.
struct Key {
    QString text;
    QString font_path;
    qint64 font_size_bytes = 0;
    qint64 font_mtime_ms = 0;
    int pixel_size = 0;
    Rgb color{};
    bool bold = false;
    bool italic = false;
    bool hinted = true;
    bool shadow = false;
    bool operator==(const Key&) const = default;
};

// The block for `key`: from the memo, else `draw()`'s result, held in memory and remembered.
// Safe on any thread; `draw` runs outside the lock and may throw.
vips::VImage block(const Key& key, const std::function<vips::VImage()>& draw);

} // namespace text_cache
