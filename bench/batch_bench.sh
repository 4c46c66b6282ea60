#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Batch throughput: `tessarin-cli batch` on 16 real photos with a text and an image watermark,
# against the same batch with no layers (decode + encode on the same pool: the floor).
# Needs the TESSARIN_BENCH=1 packages (scripts/setup.sh) and a release build.
# Usage: bench/batch_bench.sh [path/to/tessarin-cli] [runs]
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

batch() { echo "'$cli' batch --params '$work/$1.json' --out '$work/out' --dup overwrite '$work/in'"; }

hyperfine --style basic --warmup 1 --runs "$runs" --prepare "rm -rf '$work/out'" \
    --export-json "$work/times.json" -n floor "$(batch none)" -n layers "$(batch layers)"

python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
f, l = r["floor"]["mean"], r["layers"]["mean"]
print(f"floor {f:.2f} s, layers {l:.2f} s, ratio {l / f:.3f} (target <= 1.15)")
PY

for which in none layers; do
    rm -rf "$work/out"
    peak=$(/usr/bin/time -v sh -c "$(batch $which) >/dev/null" 2>&1 | awk -F': ' '/Maximum resident/ {print $2}')
    echo "peak RSS ($which): $((peak / 1024)) MiB"
done
