#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sanitizer runs. asan: the whole test suite under AddressSanitizer and UBSan. tsan: the
# threaded parts under ThreadSanitizer (clang): the batch job and worker, the overlay cache, the
# thumbnail loader and strip, the preview's base loader and the list's probes, the CLI batch
# tests, and tessarin-cli batch on 40 files interrupted at random moments while it runs. Qt's own races are
# suppressed in scripts/tsan.supp, nothing else. A report from any process of a run, a test or
# a program it starts, fails the run (non-zero exit), and the reports are printed at the end.
# Usage: scripts/sanitize.sh [asan|tsan]   (both when none is given)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
TESSARIN_CHECKS=1 scripts/setup.sh
jobs=$(nproc)

# Every report is written to a file under build/PRESET/sanitizer-reports (log_path) rather than
# to stderr: a report of a child process (tessarin-cli started by a test) whose output the test
# swallows, or whose exit code happens to be the one the test expects, still fails the run.
reports_dir() { echo "$root/build/$1/sanitizer-reports"; }

fresh_reports() {
    rm -rf "$(reports_dir "$1")"
    mkdir -p "$(reports_dir "$1")"
}

# Fails, printing them, when any process of the run wrote a report.
check_reports() {
    local dir found=0 file
    dir=$(reports_dir "$1")
    for file in "$dir"/*; do
        [ -e "$file" ] || continue
        found=1
        echo "=== $file" >&2
        cat "$file" >&2
    done
    if [ "$found" -ne 0 ]; then
        echo "sanitize.sh: $1 reported the errors above" >&2
        return 1
    fi
    echo "sanitize.sh: $1 clean"
}

run_asan() {
    local code=0 log
    scripts/build.sh asan || return 1
    fresh_reports asan
    log="log_path=$(reports_dir asan)/report"
    # abort_on_error: a report kills the process with SIGABRT, never an exit code a test could
    # expect (GCC's UBSan prints to stderr whatever log_path says, so this is what catches it in
    # a child). verify_asan_link_order: a test preloads a small library into the CLI (GCC links
    # the runtime dynamically, and it would refuse not to come first).
    ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:verify_asan_link_order=0:$log" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1:$log" \
        QT_QPA_PLATFORM=offscreen ctest --preset asan -j "$jobs" || code=$?
    check_reports asan || code=1
    return "$code"
}

# Test executables that run threads; a file that does not exist yet is left out. tst_cli_batch
# is not among them: it starts the CLI through QProcess, whose clone() the TSan runtime of clang
# 14 aborts on (CHECK failed in ForkAfter). The CLI itself runs under TSan in tsan_cli_cancel.
tsan_tests() {
    local name
    for name in tst_batch_worker tst_batch_stream tst_run_job tst_engine_cache \
        tst_thumb_loader tst_thumb_strip tst_thumbs tst_embedded_thumb tst_preview_loading \
        tst_image_list; do
        [ -f "tests/$name.cpp" ] && echo "$name"
    done
}

# tessarin-cli batch on 40 photos, SIGINT while photos are in flight; exit 130 with fewer than
# 40 files written, and no report. The delay is timed from an uncancelled run of the same batch:
# once a cancelled run has written its first file (start-up varies most), the signal comes after
# the time of a random 0.5 to 10 of that run's files, so every cancel lands mid-run even when the
# machine's load changes between the runs.
tsan_cli_cancel() {
    local work i pid code start full delay written
    work=$(mktemp -d)
    mkdir "$work/in"
    /usr/bin/convert -size 800x600 plasma:fractal -seed 3 "$work/seed.jpg"
    for i in $(seq -w 1 40); do cp "$work/seed.jpg" "$work/in/p$i.jpg"; done
    echo '{"text_watermark": {"content": "tsan", "tile": true,
           "font_path": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}}' >"$work/params.json"
    start=$(date +%s%N)
    if ! build/tsan/tessarin-cli batch --params "$work/params.json" --out "$work/full" \
        "$work/in" >/dev/null 2>"$work/err"; then
        cat "$work/err" >&2
        echo "sanitize.sh: tessarin-cli batch under TSan failed uncancelled" >&2
        rm -rf "$work"
        return 1
    fi
    full=$(( ($(date +%s%N) - start) / 1000000 ))
    echo "uncancelled CLI batch: ${full} ms"
    for i in $(seq 1 10); do
        delay=$(python3 -c "import random; print(round($full / 40 * random.uniform(0.5, 10) / 1000, 3))")
        build/tsan/tessarin-cli batch --params "$work/params.json" --out "$work/out$i" \
            "$work/in" >/dev/null 2>"$work/err" &
        pid=$!
        while kill -0 "$pid" 2>/dev/null && [ -z "$(find "$work/out$i" -name '*.jpg' 2>/dev/null)" ]; do
            sleep 0.05
        done
        sleep "$delay"
        kill -INT "$pid" 2>/dev/null || true
        code=0
        wait "$pid" || code=$?
        written=$(find "$work/out$i" -name '*.jpg' 2>/dev/null | wc -l)
        echo "cancelled CLI batch $i ${delay} s after its first file: exit $code, $written files"
        if [ "$code" -ne 130 ] || [ "$written" -ge 40 ]; then
            cat "$work/err" >&2
            echo "sanitize.sh: tessarin-cli batch under TSan: the cancel did not land mid-run" >&2
            rm -rf "$work"
            return 1
        fi
    done
    rm -rf "$work"
}

run_tsan() {
    local tests code=0
    mapfile -t tests < <(tsan_tests)
    cmake --preset tsan >/dev/null || return 1
    cmake --build --preset tsan -j "$jobs" --target tessarin-cli "${tests[@]}" || return 1
    fresh_reports tsan
    # Qt, GLib and libvips are not instrumented: their own locks are invisible to TSan, so what
    # their code does inside them is not judged (ignore_noninstrumented_modules); what remains
    # of Qt is in the suppression file, with the reason for each entry.
    export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp ignore_noninstrumented_modules=1 halt_on_error=1 second_deadlock_stack=1 log_path=$(reports_dir tsan)/report"
    QT_QPA_PLATFORM=offscreen ctest --preset tsan -j "$jobs" \
        -R "^($(IFS='|'; echo "${tests[*]}"))\$" || code=$?
    tsan_cli_cancel || code=1
    check_reports tsan || code=1
    return "$code"
}

case "${1:-all}" in
asan) run_asan ;;
tsan) run_tsan ;;
all)
    code=0
    run_asan || code=1
    run_tsan || code=1
    exit "$code"
    ;;
*) echo "usage: scripts/sanitize.sh [asan|tsan]" >&2; exit 2 ;;
esac
