// SPDX-License-Identifier: MIT
// What the window needs from the engine for its preview, without exposing libvips: a decoded
// picture held by the engine, the reduced preview base, the render and the block of one layer.
#pragma once

#include "base/file_id.h"
#include "model/overlay_params.h"

#include <QSize>
#include <QString>
#include <memory>
#include <optional>

namespace preview_engine {

// An immutable 8-bit RGBA picture in memory; copies share the pixels. Default: null, 0 x 0.
class Picture {
public:
    Picture() = default;

    bool is_null() const { return !_impl; }
    int width() const;
    int height() const;
    QSize size() const { return {width(), height()}; }
    // Tightly packed rows of R, G, B, A bytes, top row first; valid while a copy of the picture
    // lives. Null for a null picture.
    const unsigned char* rgba_bytes() const;

    struct Impl;

private:
    explicit Picture(std::shared_ptr<const Impl> impl) : _impl(std::move(impl)) {}
    friend struct Access;
    std::shared_ptr<const Impl> _impl;
};

// What the image list keeps of a file, read once from its header.
struct Probe {
    QSize dims{0, 0}; // as decoded (upright); (0, 0) when no header gives a size
    int orientation = 1;
    std::optional<file_id::FileStamp> stamp; // as stat'ed before the header was read
};

// One probe: Qt's header reader, the engine's loaders for what Qt cannot read, the orientation
// tag from the same open file for a JPEG. Never throws; safe on any thread.
Probe probe(const QString& path);

// (max(1, int(w * s)), max(1, int(h * s))) with s = min(1, max_side / max(w, h)): the size a
// w x h image is reduced to; never enlarged.
QSize fitted_size(QSize size, int max_side);

// The file decoded and resized (Lanczos3) to fitted_size. A large JPEG is decoded at a reduced
// scale first (image_io::decode_reduced), which keeps the exact size and stays within 35 dB
// PSNR of the full decode. Throws std::runtime_error (what() names the file) when it cannot be
// decoded.
Picture load_base(const QString& path, int max_side);

// load_base with what the decode learnt of the source: its full size (upright), for the preview
// scale.
struct Base {
    Picture picture;
    QSize full_size;
};
Base load_base_sized(const QString& path, int max_side);

// process_image on `base`: a new picture; `base` is untouched. Throws std::runtime_error when a
// layer cannot be built.
Picture render(const Picture& base, const OverlayParams& params, double scale,
               std::optional<OverlayKind> skip = std::nullopt, GeometryMap* geometry = nullptr);

// render_overlay_block: the unrotated block of one layer, nullopt when it has none.
std::optional<Picture> render_block(OverlayKind kind, const LayerParams& params, QSize canvas_size,
                                    double scale);

} // namespace preview_engine
