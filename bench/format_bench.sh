#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What each output format costs: `tessarin-cli batch` without layers on a few real photos, per
# format and quality, with wall and CPU time, the bytes written and the PSNR and SSIM (of the
# luma) of the outputs against the decoded sources. JPEG at quality 90 is the reference; the
# other formats are run at several qualities so that the one matching JPEG's SSIM can be read off.
# Needs the TESSARIN_BENCH=1 packages (scripts/setup.sh) and a release build.
# Usage: bench/format_bench.sh [path/to/tessarin-cli [FORMAT:QUALITY...]]
#   (default runs: jpeg:90 jpeg:75 webp:90 avif:80 avif:60 jxl:90 jxl:75)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/release/tessarin-cli}
shift $(($# > 0 ? 1 : 0))
runs=("${@:-jpeg:90 jpeg:75 webp:90 avif:80 avif:60 jxl:90 jxl:75}")
[ $# -eq 0 ] && read -r -a runs <<<"${runs[0]}"
photos=(/usr/share/backgrounds/mate/nature/Garden.jpg
        /usr/share/backgrounds/mate/nature/LadyBird.jpg
        /usr/share/backgrounds/mate/nature/GreenMeadow.jpg)
for f in "$cli" "${photos[@]}"; do
    [ -e "$f" ] || { echo "missing: $f (build first; TESSARIN_BENCH=1 scripts/setup.sh)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/ref" "$work/stats"
for p in "${photos[@]}"; do
    cp "$p" "$work/in/"
    vips copy "$p" "$work/ref/$(basename "${p%.*}").v" # the decoded source
done
echo '{}' >"$work/none.json"

v() { vips "$@" >/dev/null; }

# The luma of $1 as float, its Gaussian mean (sigma 1.5) and variance, under the prefix $2.
luma_stats() {
    v colourspace "$1" "$2.v" b-w
    v cast "$2.v" "$2f.v" float
    v gaussblur "$2f.v" "$2m.v" 1.5
    v multiply "$2f.v" "$2f.v" "$2sq.v"
    v gaussblur "$2sq.v" "$2msq.v" 1.5
    v multiply "$2m.v" "$2m.v" "$2q.v"
    v subtract "$2msq.v" "$2q.v" "$2s.v"
}

# SSIM of the luma prepared under prefix $1 against the reference prepared under $2.
ssim() {
    local x=$1 y=$2 w="$work/ssim" c1=6.5025 c2=58.5225
    v multiply "${x}f.v" "${y}f.v" "$w.xy.v"
    v gaussblur "$w.xy.v" "$w.mxy.v" 1.5
    v multiply "${x}m.v" "${y}m.v" "$w.pxy.v"
    v subtract "$w.mxy.v" "$w.pxy.v" "$w.sxy.v"
    v linear "$w.pxy.v" "$w.a.v" 2 "$c1"
    v linear "$w.sxy.v" "$w.b.v" 2 "$c2"
    v multiply "$w.a.v" "$w.b.v" "$w.num.v"
    v add "${x}q.v" "${y}q.v" "$w.c.v"
    v linear "$w.c.v" "$w.c1.v" 1 "$c1"
    v add "${x}s.v" "${y}s.v" "$w.d.v"
    v linear "$w.d.v" "$w.d2.v" 1 "$c2"
    v multiply "$w.c1.v" "$w.d2.v" "$w.den.v"
    v divide "$w.num.v" "$w.den.v" "$w.map.v"
    vips avg "$w.map.v"
}

# Mean PSNR (dB) and SSIM of the outputs in $1 against the decoded sources.
fidelity() {
    local psnr=0 ssim_sum=0 n=0 out ref mse
    for ref in "$work"/ref/*.v; do
        out=$(ls "$1/$(basename "${ref%.v}")"_processed.* | head -1)
        v extract_band "$out" "$work/o.v" 0 --n 3
        v subtract "$work/o.v" "$ref" "$work/d.v"
        v multiply "$work/d.v" "$work/d.v" "$work/e.v"
        mse=$(vips avg "$work/e.v")
        psnr=$(awk -v t="$psnr" -v m="$mse" 'BEGIN {print t + 10 * log(65025 / m) / log(10)}')
        luma_stats "$work/o.v" "$work/out_"
        ssim_sum=$(awk -v t="$ssim_sum" -v s="$(ssim "$work/out_" "$work/stats/$(basename "${ref%.v}")")" 'BEGIN {print t + s}')
        n=$((n + 1))
    done
    awk -v p="$psnr" -v s="$ssim_sum" -v n="$n" 'BEGIN {printf "PSNR %.2f dB  SSIM %.4f", p / n, s / n}'
}

run() { # format quality [--quiet]
    rm -rf "$work/out"
    /usr/bin/time -o "$work/t" -f "%e %U %S %M" \
        "$cli" batch --params "$work/none.json" --out "$work/out" --format "$1" --quality "$2" \
        "$work/in" >/dev/null
    read -r wall user sys peak <"$work/t"
    bytes=$(cat "$work"/out/* | wc -c)
    [ "${3:-}" = --quiet ] && return
    printf '%-5s Q%-3s wall %6.2f s  cpu %6.2f s  %9d bytes  %s  peak %d MiB\n' \
        "$1" "$2" "$wall" "$(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}')" "$bytes" \
        "$(fidelity "$work/out")" $((peak / 1024))
}

for ref in "$work"/ref/*.v; do luma_stats "$ref" "$work/stats/$(basename "${ref%.v}")"; done
run jpeg 90 --quiet # warms the page cache
for r in "${runs[@]}"; do run "${r%%:*}" "${r##*:}"; done
