#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Opens the window under Xvfb and saves a screenshot.
# Usage: scripts/screenshot.sh OUT.png [seconds-to-wait] [PATH...]
# APPDATA may be set to start the window with a chosen settings folder.
# SCREEN sets the virtual screen size (default 1600x1000), e.g. SCREEN=1280x720.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:?usage: screenshot.sh OUT.png [wait] [PATH...]}")
wait_s=${2:-3}
shift $(( $# >= 2 ? 2 : 1 ))
"$root/scripts/build.sh" release >/dev/null
xvfb-run -a -s "-screen 0 ${SCREEN:-1600x1000}x24" bash -c '
    "$0" "${@:3}" & app=$!
    sleep "$2"
    import -window root "$1"
    kill "$app"; wait "$app" 2>/dev/null || true
' "$root/build/release/tessarin" "$out" "$wait_s" "$@"
echo "$out"
