// SPDX-License-Identifier: MIT
// The output option that reduces every photo before the layers go on: "none", "long:N",
// "short:N", "width:N", "height:N" or "percent:P". Never enlarges.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace resize_spec {

// Raised for a text that is not one of the forms above; what() says which forms are.
class ResizeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Kind { None, Long, Short, Width, Height, Percent };

struct Resize {
    Kind kind = Kind::None;
    double value = 0; // pixels (whole, 1 or more), or a percentage above 0 and at most 100

    bool is_none() const { return kind == Kind::None; }
    bool operator==(const Resize&) const = default;
};

// The kinds' names in the text form, in Kind order: "none", "long", ...
const QStringList& kind_names();

inline constexpr int MAX_SIDE = 100000;

Resize parse(const QString& text);
QString to_text(const Resize& resize);

// The size `full` is written at: the named side made N (or both sides P %), the other side
// rounded to the nearest pixel (at least 1), aspect kept; `full` itself when that would not be
// smaller.
QSize target_size(const Resize& resize, QSize full);

} // namespace resize_spec
