#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The batch against the codec floor in instructions executed (callgrind), which other load on
# the machine does not change: the workloads of the shared harness (../shared/bench/workload.json)
# on five photos, ours (`tessarin-cli batch`) and the floor (libvips decode + encode,
# ../shared/bench/peers/floorlib.c) each run once under valgrind.
# Usage: bench/instr_bench.sh [path/to/tessarin-cli] [workload...]   (default: placed tiled web)
# Exit status 1 when a ratio misses its target, 2 when something needed is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/release/tessarin-cli}
shift || true
workloads=("$@")
[ ${#workloads[@]} -gt 0 ] || workloads=(placed tiled web)
harness=${TESSARIN_HARNESS:-$here/../shared/bench}
[ -d "$harness" ] || harness=$(cd "$here/../.." && pwd)/shared/bench
mate=/usr/share/backgrounds/mate
font=$(fc-match -f '%{file}' 'DejaVu Sans' 2>/dev/null || echo /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
for f in "$cli" "$harness/workload.json" "$harness/peers/floorlib.c" "$mate/nature/Garden.jpg"; do
    [ -e "$f" ] || { echo "missing: $f (build; TESSARIN_BENCH=1 scripts/setup.sh; TESSARIN_HARNESS)" >&2; exit 2; }
done
for tool in valgrind jq vips convert cc pkg-config; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

declare -A target=([placed]=1.03 [tiled]=1.05 [web]=1.03)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
# Baseline and progressive JPEG, a PNG, a WEBP, and one photo above the web workload's 2048 px.
cp "$mate/nature/Garden.jpg" "$mate/nature/FreshFlower.jpg" "$mate/abstract/Elephants_3840x2160.jpg" \
    "$mate/desktop/Ubuntu-Mate-Cold-no-logo.png" "$work/in/"
vips copy "$mate/nature/Dune.jpg" "$work/in/Dune.webp[Q=90]"
convert -size 800x300 xc:none -fill 'rgba(20,60,140,0.55)' -draw 'roundrectangle 8,8 791,291 48,48' \
    -fill 'rgba(255,190,40,1.0)' -draw 'circle 150,150 150,70' -depth 8 \
    -define png:color-type=6 "$work/logo.png"
# shellcheck disable=SC2046
cc -O2 -o "$work/floorlib" "$harness/peers/floorlib.c" $(pkg-config --cflags --libs vips) -lpthread

quality=$(jq -r .output.quality "$harness/workload.json")
# Instructions of every thread of one command, from callgrind's closing summary. libvips' modules
# stay unloaded (none of these formats needs one): libjxl's SIMD library starts with an
# instruction valgrind 3.19 cannot run.
instructions() {
    VIPSHOME=/nonexistent valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>"$work/vg.log" >/dev/null ||
        { tail -5 "$work/vg.log" >&2; return 1; }
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/vg.log"
}

status=0
printf '%-7s %16s %16s %8s %8s\n' workload "floor (Ir)" "ours (Ir)" ratio target
for w in "${workloads[@]}"; do
    jq --arg font "$font" --arg logo "$work/logo.png" ".workloads.$w | del(.resize)
        | walk(if . == \"@FONT@\" then \$font elif . == \"@LOGO@\" then \$logo else . end)" \
        "$harness/workload.json" >"$work/$w.json"
    resize=$(jq -r ".workloads.$w.resize // empty" "$harness/workload.json")
    rm -rf "$work/out" && mkdir "$work/out"
    floor=$(instructions "$work/floorlib" ${resize:+--resize "$resize"} 2 "$work/out" original \
        "$quality" suffix "$work"/in/*)
    rm -rf "$work/out"
    ours=$(instructions "$cli" batch --params "$work/$w.json" --out "$work/out" ${resize:+--resize "$resize"} \
        --format original --quality "$quality" --dup overwrite "$work/in")
    ratio=$(awk -v a="$ours" -v b="$floor" 'BEGIN {printf "%.3f", a / b}')
    printf '%-7s %16d %16d %8s %8s\n' "$w" "$floor" "$ours" "$ratio" "${target[$w]:--}"
    if [ -n "${target[$w]:-}" ] && awk -v r="$ratio" -v t="${target[$w]}" 'BEGIN {exit !(r > t)}'; then
        status=1
    fi
done
exit $status
