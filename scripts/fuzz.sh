#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one libFuzzer target (built with the fuzz preset) for SECONDS (default 600), niced, one
# process. The committed corpus in fuzz/corpus/TARGET seeds it; what the run adds goes to
# build/fuzz/corpus-TARGET and crashing inputs to build/fuzz/crashes-TARGET: copy the ones worth
# keeping (small, new coverage, every crash once fixed) into fuzz/corpus/TARGET by hand.
# Usage: scripts/fuzz.sh TARGET [SECONDS]   TARGET: a folder of fuzz/corpus (params_json, settings,
# decode, bmp_check, exif, jpeg_markers, png_metadata, preset, run_plan, photo_metadata)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}
[ -d "$root/fuzz/corpus/$target" ] || { echo "fuzz.sh: no target '$target'" >&2; exit 2; }
TESSARIN_CHECKS=1 "$root/scripts/setup.sh"
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_$target"
found="$root/build/fuzz/corpus-$target"
crashes="$root/build/fuzz/crashes-$target"
mkdir -p "$found" "$crashes"
dict=()
[ -f "$root/fuzz/$target.dict" ] && dict=("-dict=$root/fuzz/$target.dict")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
exec nice -n 10 "$root/build/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" \
    -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$found" "$root/fuzz/corpus/$target"
