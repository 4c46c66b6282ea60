#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the window under Xvfb and drives it with xdotool, one step per line of STEPS:
#   shot NAME      saves OUTDIR/NAME.png
#   sleep SECONDS  waits
#   anything else  is passed to xdotool as it stands (mousemove X Y, mousedown 1, key ctrl+Return...)
# Blank lines and lines starting with # are skipped. The window starts at the screen's top left.
# Usage: scripts/drive.sh OUTDIR STEPS [PATH...]
# SCREEN sets the virtual screen size (default 1600x1000), e.g. SCREEN=1280x720.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:?usage: drive.sh OUTDIR STEPS [PATH...]}")
steps=$(realpath "${2:?usage: drive.sh OUTDIR STEPS [PATH...]}")
shift 2
mkdir -p "$out"
"$root/scripts/build.sh" release >/dev/null
xvfb-run -a -s "-screen 0 ${SCREEN:-1600x1000}x24" bash -c '
    out=$1 steps=$2 app=$3; shift 3
    "$app" "$@" & pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    while IFS= read -r line || [ -n "$line" ]; do
        case "$line" in
            ""|"#"*) ;;
            "shot "*) import -window root "$out/${line#shot }.png"; echo "$out/${line#shot }.png" ;;
            "sleep "*) sleep "${line#sleep }" ;;
            *) xdotool $line ;;
        esac
    done < "$steps"
' drive "$out" "$steps" "$root/build/release/tessarin" "$@"
