// SPDX-License-Identifier: MIT
// What a running batch shows besides its bar: the file that just finished, photos per second and
// the time left, for the window's progress row and the command-line tool's bar alike.
#pragma once

#include <QString>

namespace run_progress {

// Below this many finished files the rate says more about start-up than about the run.
constexpr int MIN_DONE_FOR_ESTIMATE = 3;

struct Estimate {
    double per_second = 0; // 0 while unknown
    int seconds_left = -1; // -1 while unknown
};

// From the files finished so far and the time since the run began.
Estimate estimate(int done, int total, qint64 elapsed_ms);

// "1:05" under an hour, "2:03:09" beyond.
QString duration(int seconds);

// "IMG_0012.jpg  ·  3.4 photos/s  ·  2:31 left"; the name alone while no estimate is known.
QString status(const QString& name, const Estimate& estimate);

} // namespace run_progress
