#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the 500 inputs of a soak in WORK/in: 450 good files, copies of two seed photos (LARGE and
# SMALL pixels) in each supported format, and 50 bad ones, 10 of each kind (fake, truncated,
# empty, another format behind a supported extension, a header announcing too many pixels).
# Writes the sorted paths of the bad ones to WORK/bad.
# Usage: scripts/soak_inputs.sh WORK LARGE SMALL   (sizes as WIDTHxHEIGHT)
set -euo pipefail
work=${1:?usage: soak_inputs.sh WORK LARGE SMALL}
large=${2:?usage: soak_inputs.sh WORK LARGE SMALL}
small=${3:?usage: soak_inputs.sh WORK LARGE SMALL}
magick=/usr/bin/convert
in="$work/in"
seeds="$work/seeds"
mkdir -p "$in" "$seeds"

formats=(jpg jpeg png bmp webp tiff gif)
"$magick" -size "$large" plasma:fractal -seed 7 "$seeds/a.ppm"
"$magick" -size "$small" gradient:navy-orange "$seeds/b.ppm"
for f in "${formats[@]}"; do
    "$magick" "$seeds/a.ppm" "$seeds/a.$f"
    "$magick" "$seeds/b.ppm" "$seeds/b.$f"
done
for i in $(seq 0 449); do
    f=${formats[$((i % ${#formats[@]}))]}
    s=$([ $((i % 3)) -eq 0 ] && echo a || echo b)
    cp "$seeds/$s.$f" "$in/good_$(printf %03d "$i").$f"
done
"$magick" -size 64x64 xc:red "$seeds/other.pnm" # a format outside the six
python3 - "$in" "$seeds/a.jpg" "$seeds/other.pnm" <<'PY'
import struct, sys
out, jpeg, pnm = sys.argv[1], open(sys.argv[2], 'rb').read(), open(sys.argv[3], 'rb').read()
def put(name, data):
    open(f"{out}/{name}", 'wb').write(data)
# BMP header announcing 30000 x 30000 pixels, with a few bytes of data.
bmp = b'BM' + struct.pack('<IHHI', 54 + 16, 0, 0, 54) + struct.pack(
    '<IiiHHIIiiII', 40, 30000, 30000, 1, 24, 0, 0, 2835, 2835, 0, 0) + bytes(16)
for i in range(10):
    put(f"bad_fake_{i}.jpg", b"this is no picture at all\n" * (i + 1))
    put(f"bad_truncated_{i}.jpg", jpeg[: len(jpeg) * (i + 2) // 14])
    put(f"bad_empty_{i}.png", b"")
    put(f"bad_other_{i}.png", pnm)
    put(f"bad_huge_{i}.bmp", bmp)
PY
[ "$(find "$in" -type f | wc -l)" -eq 500 ] || { echo "soak_inputs: expected 500 inputs" >&2; exit 1; }
find "$in" -type f -name 'bad_*' | sort >"$work/bad"
