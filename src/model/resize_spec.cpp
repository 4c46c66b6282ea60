// SPDX-License-Identifier: MIT
#include "model/resize_spec.h"

#include <algorithm>
#include <cmath>

namespace resize_spec {
namespace {

// Every failure reports the whole text and all the accepted forms, not which part was wrong.
[[noreturn]] void fail(const QString& text) {
    throw ResizeError(QStringLiteral("\"%1\": expected none, long:N, short:N, width:N, height:N "
                                     "(N a whole number from 1 to %2) or percent:P (P above 0, "
                                     "at most 100)")
                          .arg(text)
                          .arg(MAX_SIDE)
                          .toStdString());
}

// Never below 1: a 1×5000 strip at long:100 has factor 0.02, its width rounds to 0 and is raised
// to 1.
int scaled(int side, double factor) {
    return std::max(1, static_cast<int>(std::lround(side * factor)));
}

} // namespace

const QStringList& kind_names() {
    static const QStringList names = {"none", "long", "short", "width", "height", "percent"};
    return names;
}

// "none" gives a default Resize. The text before the colon is looked up in kind_names. A missing
// colon fails, and so does "none" with a value (index 0). The enum cast relies on kind_names
// following Kind order. Pixel values must be whole: "width:800" passes, while "width:800.5" and
// "long:0" fail. "percent:50.5" passes.
Resize parse(const QString& text) {
    if (text == QLatin1String("none")) return {};
    const qsizetype colon = text.indexOf(u':');
    const qsizetype at = kind_names().indexOf(text.left(colon));
    if (colon < 0 || at <= 0) fail(text);
    bool ok = false;
    const double value = text.mid(colon + 1).toDouble(&ok);
    const Kind kind = static_cast<Kind>(at);
    if (!ok || !std::isfinite(value)) fail(text);
    if (kind == Kind::Percent ? !(value > 0 && value <= 100)
                              : value != std::trunc(value) || value < 1 || value > MAX_SIDE)
        fail(text);
    return {kind, value};
}

// Format 'g' with 15 digits writes whole pixels without a decimal point, so "width:800" comes back
// as "width:800".
QString to_text(const Resize& resize) {
    if (resize.is_none()) return kind_names().first();
    return kind_names()[static_cast<int>(resize.kind)] + u':' +
           QString::number(resize.value, 'g', 15);
}

// The factor comes from the named side. A factor of 1 or more returns full unchanged, so nothing
// is enlarged. Example: long:1000 on 4000×3000 gives 0.25 and 1000×750. The named side is then set
// to N exactly: short:1000 on 3000×4000 forces width 1000. Percent keeps both rounded sides. A
// size that is not positive on both sides is returned as given.
QSize target_size(const Resize& resize, QSize full) {
    const int w = full.width(), h = full.height();
    if (w <= 0 || h <= 0) return full;
    double factor = 1.0;
    switch (resize.kind) {
    case Kind::None:
        return full;
    case Kind::Long:
        factor = resize.value / std::max(w, h);
        break;
    case Kind::Short:
        factor = resize.value / std::min(w, h);
        break;
    case Kind::Width:
        factor = resize.value / w;
        break;
    case Kind::Height:
        factor = resize.value / h;
        break;
    case Kind::Percent:
        factor = resize.value / 100.0;
        break;
    }
    if (factor >= 1.0) return full;
    // The named side exactly, as given, whatever the rounding of the other.
    QSize out(scaled(w, factor), scaled(h, factor));
    if (resize.kind == Kind::Width || (resize.kind == Kind::Long && w >= h) ||
        (resize.kind == Kind::Short && w <= h))
        out.setWidth(static_cast<int>(resize.value));
    else if (resize.kind != Kind::Percent)
        out.setHeight(static_cast<int>(resize.value));
    return out;
}

} // namespace resize_spec
