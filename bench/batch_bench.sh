#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Batch throughput: `tessarin-cli batch` on 16 real photos with a text and an image watermark,
# against the same batch with no layers (decode + encode on the same pool: the floor).
# Needs the TESSARIN_BENCH=1 packages (scripts/setup.sh) and a release build.
# Usage: bench/batch_bench.sh [path/to/tessarin-cli] [runs]  (GNU time measures each run)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/release/tessarin-cli}
runs=${2:-3}
photos=/usr/share/backgrounds/mate/abstract
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
for f in "$cli" "$photos/Elephants_3840x2160.jpg" "$photos/Elephants_5640x3172.jpg" "$font"; do
    [ -e "$f" ] || { echo "missing: $f (build first; TESSARIN_BENCH=1 scripts/setup.sh)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
for i in 1 2 3 4 5 6 7 8; do
    cp "$photos/Elephants_3840x2160.jpg" "$work/in/uhd_$i.jpg"
    cp "$photos/Elephants_5640x3172.jpg" "$work/in/big_$i.jpg"
done
# A half-transparent badge with soft edges for the image watermark.
convert -size 600x300 xc:none -fill 'rgba(255,255,255,0.7)' -draw 'roundrectangle 10,10 590,290 40,40' \
    -blur 0x4 "$work/badge.png"

echo '{}' >"$work/none.json"
cat >"$work/layers.json" <<JSON
{
  "text_watermark": {"enabled": true, "content": "Tessarin sample", "font_path": "$font",
                     "font_size": 96, "color": [255, 255, 255], "opacity": 60, "position": "br",
                     "margin": 40},
  "image_watermark": {"enabled": true, "path": "$work/badge.png", "scale_percent": 20,
                      "opacity": 80, "position": "tl", "margin": 40}
}
JSON

# The two variants alternate, so load from other processes on a shared machine hits both alike;
# CPU time (user + system) is reported beside the wall time because it is far less sensitive to
# that load.
: >"$work/runs.txt"
for run in $(seq 0 "$runs"); do
    for which in none layers; do
        rm -rf "$work/out"
        /usr/bin/time -o "$work/t" -f "%e %U %S %M" \
            "$cli" batch --params "$work/$which.json" --out "$work/out" --dup overwrite "$work/in" \
            >/dev/null
        # Run 0 warms the page cache and is not counted.
        if [ "$run" -gt 0 ]; then
            awk -v w="$which" '{print w, $1, $2 + $3, $4}' "$work/t" >>"$work/runs.txt"
        fi
    done
done

summary() { # variant -> "min median mean_cpu peak_kib runs"
    awk -v v="$1" '$1 == v {print $2, $3, $4}' "$work/runs.txt" | sort -n | awk '
        {wall[NR] = $1; cpu += $2; if ($3 > peak) peak = $3}
        END {median = NR % 2 ? wall[(NR + 1) / 2] : (wall[NR / 2] + wall[NR / 2 + 1]) / 2
             print wall[1], median, cpu / NR, peak, NR}'
}
read -r f_min f_med f_cpu f_peak n <<<"$(summary none)"
read -r l_min l_med l_cpu l_peak _ <<<"$(summary layers)"
printf 'floor : wall min %.2f s, median %.2f s; cpu %.2f s; peak RSS %d MiB (%d runs)\n' \
    "$f_min" "$f_med" "$f_cpu" $((f_peak / 1024)) "$n"
printf 'layers: wall min %.2f s, median %.2f s; cpu %.2f s; peak RSS %d MiB (%d runs)\n' \
    "$l_min" "$l_med" "$l_cpu" $((l_peak / 1024)) "$n"
awk -v a="$l_min" -v b="$f_min" -v c="$l_med" -v d="$f_med" -v e="$l_cpu" -v f="$f_cpu" 'BEGIN {
    printf "layers / floor: wall (min) %.3f, wall (median) %.3f, cpu %.3f   (target <= 1.15)\n",
           a / b, c / d, e / f}'
