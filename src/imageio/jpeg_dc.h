// SPDX-License-Identifier: MIT
// A progressive JPEG keeps each block's average (its DC coefficient) in a few scans of its own,
// usually a tenth of the file. Decoded at 1/8 scale, where a block becomes one pixel from that
// coefficient alone, those scans give the very pixels of the whole file for a fraction of the
// entropy decoding: the strip's thumbnails of large progressive photos.
#pragma once

#include <QByteArray>
#include <optional>

namespace jpeg_dc {

// `file` with the scans that carry no DC coefficient left out, when it is a progressive,
// Huffman-coded JPEG whose segments and scans run plainly to its end marker and whose DC scans
// cover every component; nullopt otherwise. Only for decoding at 1/8 scale.
std::optional<QByteArray> dc_scans(const QByteArray& file);

} // namespace jpeg_dc
