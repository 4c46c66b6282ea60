// SPDX-License-Identifier: MIT
// The two integer conversions the placement rules depend on; they differ for negative values.
#pragma once

#include <climits>
#include <cmath>

namespace engine_math {

// int(x) as the rules write it: toward zero (-2.5 gives -2). Saturates instead of overflowing,
// so absurd parameters cannot cause undefined behaviour; NaN gives 0.
inline int trunc_int(double x) {
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(x);
}

// a // b for b > 0: toward minus infinity (-3 // 2 gives -2).
inline long long floor_div(long long a, long long b) {
    long long q = a / b;
    if (a % b != 0 && (a < 0) != (b < 0)) --q;
    return q;
}

} // namespace engine_math
