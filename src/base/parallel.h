// SPDX-License-Identifier: MIT
// Splits the rows of a pixel kernel over the processor's cores.
#pragma once

#include <functional>

namespace parallel {

// Calls body(first, last) on disjoint row ranges covering [0, rows), on up to one thread per
// logical processor; small jobs run on the calling thread. Returns when every range is done.
void for_rows(int rows, long long work_per_row, const std::function<void(int, int)>& body);

} // namespace parallel
