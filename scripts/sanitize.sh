#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sanitizer runs. asan: the whole test suite under AddressSanitizer and UBSan (any report
# fails its test). tsan: the threaded parts under ThreadSanitizer (clang): the batch job and
# worker, the overlay cache, the thumbnail loader, the CLI batch tests, and tessarin-cli batch
# on 40 files interrupted at random moments. Qt's own races are suppressed in scripts/tsan.supp,
# nothing else.
# Usage: scripts/sanitize.sh [asan|tsan]   (both when none is given)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
TESSARIN_CHECKS=1 scripts/setup.sh
jobs=$(nproc)

run_asan() {
    scripts/build.sh asan
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        QT_QPA_PLATFORM=offscreen ctest --preset asan -j "$jobs"
}

# Test executables that run threads; a file that does not exist yet is left out.
tsan_tests() {
    local name
    for name in tst_batch_worker tst_process_one_file tst_engine_cache tst_cli_batch \
        tst_thumb_loader tst_thumb_strip tst_thumbs; do
        [ -f "tests/$name.cpp" ] && echo "$name"
    done
}

# tessarin-cli batch on 40 photos, SIGINT after a random delay; exit 0 or 130, no report.
tsan_cli_cancel() {
    local work i pid code
    work=$(mktemp -d)
    mkdir "$work/in"
    /usr/bin/convert -size 800x600 plasma:fractal -seed 3 "$work/seed.jpg"
    for i in $(seq -w 1 40); do cp "$work/seed.jpg" "$work/in/p$i.jpg"; done
    echo '{"text_watermark": {"content": "tsan", "tile": true,
           "font_path": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}}' >"$work/params.json"
    for i in $(seq 1 10); do
        build/tsan/tessarin-cli batch --params "$work/params.json" --out "$work/out$i" \
            "$work/in" >/dev/null 2>"$work/err" &
        pid=$!
        sleep "$(python3 -c 'import random; print(round(random.uniform(0.5, 8), 2))')"
        kill -INT "$pid" 2>/dev/null || true
        code=0
        wait "$pid" || code=$?
        if grep -q ThreadSanitizer "$work/err" || { [ "$code" -ne 0 ] && [ "$code" -ne 130 ]; }; then
            cat "$work/err" >&2
            echo "sanitize.sh: tessarin-cli batch under TSan: exit $code" >&2
            rm -rf "$work"
            return 1
        fi
        echo "cancelled CLI batch $i: exit $code, $(ls "$work/out$i" 2>/dev/null | wc -l) files"
    done
    rm -rf "$work"
}

run_tsan() {
    local tests
    mapfile -t tests < <(tsan_tests)
    cmake --preset tsan >/dev/null
    cmake --build --preset tsan -j "$jobs" --target tessarin-cli "${tests[@]}"
    # Qt, GLib and libvips are not instrumented: their own locks are invisible to TSan, so what
    # their code does inside them is not judged (ignore_noninstrumented_modules); what remains
    # of Qt is in the suppression file, with the reason for each entry.
    export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp ignore_noninstrumented_modules=1 halt_on_error=1 second_deadlock_stack=1"
    QT_QPA_PLATFORM=offscreen ctest --preset tsan -j "$jobs" \
        -R "^($(IFS='|'; echo "${tests[*]}"))\$"
    tsan_cli_cancel
}

case "${1:-all}" in
asan) run_asan ;;
tsan) run_tsan ;;
all) run_asan && run_tsan ;;
*) echo "usage: scripts/sanitize.sh [asan|tsan]" >&2; exit 2 ;;
esac
