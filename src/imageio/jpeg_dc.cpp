// SPDX-License-Identifier: MIT
#include "imageio/jpeg_dc.h"

#include <QSet>
#include <cstring>

namespace jpeg_dc {

std::optional<QByteArray> dc_scans(const QByteArray& file) {
    const auto* d = reinterpret_cast<const uchar*>(file.constData());
    const qsizetype n = file.size();
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return std::nullopt;
    QByteArray out = file.left(2);
    QSet<int> components, covered; // of the frame; with a first DC scan
    qsizetype at = 2;
    for (;;) {
        if (at + 2 > n || d[at] != 0xFF) return std::nullopt;
        const uchar marker = d[at + 1];
        if (marker == 0xD9) {
            if (components.isEmpty() || covered != components) return std::nullopt;
            return out + file.mid(at, 2);
        }
        // Fill bytes, standalone markers and stray restarts are left to the whole decode.
        if (at + 4 > n || marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            return std::nullopt;
        const qsizetype end = at + 2 + ((d[at + 2] << 8) | d[at + 3]);
        if (end < at + 4 || end > n) return std::nullopt;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Progressive with Huffman codes only, and one frame.
            if (marker != 0xC2 || !components.isEmpty() || end < at + 10) return std::nullopt;
            const int count = d[at + 9];
            if (count < 1 || at + 10 + 3 * count > end) return std::nullopt;
            for (int i = 0; i < count; ++i)
                components.insert(d[at + 10 + 3 * i]);
        }
        if (marker != 0xDA) {
            out.append(file.constData() + at, end - at);
            at = end;
            continue;
        }
        if (components.isEmpty() || end < at + 5) return std::nullopt;
        const int count = d[at + 4];
        const qsizetype spectral = at + 5 + 2 * qsizetype(count); // Ss, Se, Ah/Al
        if (count < 1 || spectral + 3 > end) return std::nullopt;
        // The entropy-coded data runs to the first marker that is neither a stuffed zero nor a
        // restart.
        qsizetype data_end = end;
        for (;;) {
            const void* ff = std::memchr(d + data_end, 0xFF, size_t(n - data_end));
            if (!ff) return std::nullopt;
            data_end = static_cast<const uchar*>(ff) - d;
            if (data_end + 1 >= n) return std::nullopt;
            const uchar next = d[data_end + 1];
            if (next != 0x00 && (next < 0xD0 || next > 0xD7)) break;
            data_end += 2;
        }
        if (d[spectral] == 0) {
            if ((d[spectral + 2] >> 4) == 0) // the first scan of these DC coefficients
                for (int i = 0; i < count; ++i)
                    covered.insert(d[at + 5 + 2 * i]);
            out.append(file.constData() + at, data_end - at);
        }
        at = data_end;
    }
}

} // namespace jpeg_dc
