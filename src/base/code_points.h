// SPDX-License-Identifier: MIT
// Length limits of user texts count Unicode code points, not UTF-16 units, and names sort by
// code point.
#pragma once

#include <QString>

// The first `limit` code points of `text`: a character outside the Basic Multilingual Plane
// counts once and is never split.
QString first_code_points(const QString& text, int limit);

// Code-point order: a character outside the Basic Multilingual Plane sorts after U+FFFF, where
// comparing UTF-16 units would put it among U+D800 to U+DFFF.
bool code_point_less(const QString& a, const QString& b);
