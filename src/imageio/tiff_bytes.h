// SPDX-License-Identifier: MIT
// Integers of a TIFF-structured block (EXIF), in its byte order. Internal to imageio.
#pragma once

#include <QtGlobal>

namespace tiff_bytes {

inline int u16(const uchar* p, bool big) {
    return big ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
}

inline quint32 u32(const uchar* p, bool big) {
    return big ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
               : p[0] | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

} // namespace tiff_bytes
