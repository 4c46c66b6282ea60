// SPDX-License-Identifier: MIT
#include "base/code_points.h"

// A valid surrogate pair advances two UTF-16 units as one code point. A lone surrogate counts as
// one. With limit 2, "a😀b" yields "a😀", three units. A limit of 0 or less gives an empty text.
QString first_code_points(const QString& text, int limit) {
    qsizetype end = 0;
    for (int count = 0; count < limit && end < text.size(); ++count)
        end +=
            (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate())
                ? 2
                : 1;
    return text.left(end);
}

bool code_point_less(const QString& a, const QString& b) {
    // UTF-8 bytes compare in code-point order.
    return a.toUtf8() < b.toUtf8();
}
