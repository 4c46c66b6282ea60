// SPDX-License-Identifier: MIT
// Waiting for the main window's background work.
#pragma once

class MainWindow;

namespace testutil {

// Spins the event loop until every listed file is probed, no preview base is loading or waits
// and the canvas shows what it will show; false after `limit_ms`.
bool settle(MainWindow& w, int limit_ms = 10'000);

} // namespace testutil
