#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Soak run of tessarin-cli batch on 500 files, 50 of them bad (fake, truncated, empty, another
# format behind a supported extension, a header announcing too many pixels): once to the end,
# then cancelled by SIGINT at a random moment, RUNS times. Checks after every run: no crash,
# the right exit code (1 at the end, 130 interrupted), no temporary or partial file left, the
# summary's success count equal to the files written, every failure a bad file (and, at the
# end, every bad file reported), every input unchanged. Reports the peak memory of each run.
# Usage: scripts/soak.sh [RUNS]   (default 20; the release build is used)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20}
TESSARIN_CHECKS=1 "$root/scripts/setup.sh"
cmake --preset release >/dev/null
cmake --build --preset release --target tessarin-cli >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy, so that a rebuild during the soak changes nothing under it.
cli="$work/tessarin-cli"
cp "$root/build/release/tessarin-cli" "$cli"
in="$work/in"
fail() { echo "soak: FAILED: $*" >&2; exit 1; }
"$root/scripts/soak_inputs.sh" "$work" 1600x1200 640x480
(cd "$in" && sha256sum -- *) >"$work/sums"

cat >"$work/params.json" <<JSON
{"text_watermark": {"content": "soak", "font_path": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                    "font_size": 60, "tile": true, "tile_spacing": 120, "rotation": 30},
 "free_text": {"content": "Tessarin", "font_path": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
               "bold": true}}
JSON

# One run into a fresh folder; $1 = seconds before SIGINT, or "end". Prints one figure line.
run() {
    local out="$work/out" log="$work/log" code=0 peak
    rm -rf "$out"
    /usr/bin/time -f %M -o "$work/rss" "$cli" batch --params "$work/params.json" --out "$out" \
        --dup overwrite "$in" >"$log" 2>"$work/err" &
    local pid=$!
    if [ "$1" != end ]; then
        sleep "$1"
        # time(1) ignores SIGINT while it waits; the signal goes to the program, its child.
        local child
        child=$(pgrep -P "$pid") || fail "the run ended before the signal ($1 s)"
        kill -INT "$child"
    fi
    wait "$pid" || code=$?
    peak=$(tail -n1 "$work/rss")
    grep -q "Command terminated by signal" "$work/rss" && fail "crashed: $(cat "$work/rss")"
    local expect=$([ "$1" = end ] && echo 1 || echo 130)
    [ "$code" -eq "$expect" ] || fail "exit code $code, expected $expect ($1)"
    local summary written failed
    summary=$(grep '^Finished: ' "$log") || fail "no summary"
    written=$(find "$out" -type f ! -name '.*' | wc -l)
    [ -z "$(find "$out" -name '.*' -o -name '*.part')" ] || fail "temporary files left"
    [[ $summary =~ success\ ([0-9]+),\ failed\ ([0-9]+) ]] || fail "summary: $summary"
    [ "${BASH_REMATCH[1]}" -eq "$written" ] || fail "summary says ${BASH_REMATCH[1]}, disk $written"
    failed=${BASH_REMATCH[2]}
    sed -n 's/^\[Failed\] \(.*\) :: .*/\1/p' "$log" | sort >"$work/failed"
    [ "$(wc -l <"$work/failed")" -eq "$failed" ] || fail "failure lines differ from the summary"
    comm -23 "$work/failed" "$work/bad" | grep -q . && fail "a good file failed"
    [ "$1" = end ] && ! cmp -s "$work/failed" "$work/bad" && fail "not every bad file reported"
    (cd "$in" && sha256sum --quiet -c "$work/sums") || fail "an input changed"
    printf '%-6s exit %3d  written %3d  failed %2d  peak %6d KiB\n' "$1" "$code" "$written" \
        "$failed" "$peak"
    echo "$peak" >>"$work/peaks"
}

echo "soak: 500 inputs (450 good, 50 bad) in $in"
start=$(date +%s)
run end
echo "soak: full run took $(($(date +%s) - start)) s"
for i in $(seq 1 "$runs"); do
    run "$(python3 -c 'import random; print(round(random.uniform(1.0, 6.0), 2))')"
done
echo "soak: passed; peak memory of all runs $(sort -n "$work/peaks" | tail -n1) KiB"
