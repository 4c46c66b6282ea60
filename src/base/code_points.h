// SPDX-License-Identifier: MIT
// Length limits of user texts count Unicode code points, not UTF-16 units.
#pragma once

#include <QString>

// The first `limit` code points of `text`: a character outside the Basic Multilingual Plane
// counts once and is never split.
QString first_code_points(const QString& text, int limit);
