#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds and runs every test under CTest. Usage: scripts/test.sh [preset]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-release}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$preset"
cd "$root"
QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j "$(nproc)"
