#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Soak of the window under Xvfb, driven with xdotool, ROUNDS times: start it with 500 files (50
# bad) on its command line in a random order, let the strip fill part-way, remove a few files with
# their cards' remove button, set an output folder, start a run and cancel it at a random moment,
# start again and close the window during that run. Checks after every round: the process ended
# by itself with status 0, no core and no sanitizer report, no hidden or partial file left in the
# output folder, every output decodes whole. Prints for each round the files in the output folder
# when Cancel was clicked and when the close was sent, with those that came after (no more than
# the jobs then running), and the peak memory; at the end, its growth from the first round to the
# last. On a failure the screenshot and the window's messages are kept in the folder named.
# Usage: scripts/soak_window.sh [ROUNDS] [PRESET]   (defaults 20 and release)
# With a sanitizer preset (asan), any report fails the round; scripts/lsan.supp holds the leaks
# of system libraries that the window on a real display shows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-20}
preset=${2:-release}

if [ -z "${SOAK_UNDER_XVFB:-}" ]; then
    TESSARIN_CHECKS=1 "$root/scripts/setup.sh"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target tessarin >/dev/null
    SOAK_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$rounds" "$preset"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy, so that a rebuild during the soak changes nothing under it.
app="$work/tessarin"
cp "$root/build/$preset/tessarin" "$app"
in="$work/in"
out="$work/out"
keep="${TMPDIR:-/tmp}/soak_window.$$"
fail() {
    mkdir -p "$keep"
    import -window root "$keep/screen.png" 2>/dev/null || true
    cp "$work/err" "$work/rss" "$keep/" 2>/dev/null || true
    echo "soak_window: FAILED in round $round: $* (screenshot and messages in $keep)" >&2
    [ -z "${pid:-}" ] || pkill -KILL -P "$pid" 2>/dev/null || true
    exit 1
}
rnd() { python3 -c "import random; print(round(random.uniform($1, $2), 2))"; }

# Where things are in a 1366 x 800 window at the screen's top left (no window manager).
START=(1264 25)
CANCEL=(1032 25)
LEFT=(150 400)     # over the left column, to scroll it with the wheel
OUTPUT_FOLD=(173 737) # the folded Output Settings' line, the column scrolled to its end
OUTDIR=(180 452)   # the output folder field, the open group scrolled to the column's end
CARD0=(382 705) # centre of the strip's first card; cards are 104 pixels apart
DEL_DX=36       # the card's remove button, from the card's centre
DEL_DY=-36
PREVIEW=(840 300)

# First visible window whose name is $1, waiting up to $2 seconds.
wait_window() {
    local id t=0
    while [ "$t" -lt $(($2 * 4)) ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.25
        t=$((t + 1))
    done
    return 1
}

# What a window manager's close button does: a WM_DELETE_WINDOW message.
close_window() {
    python3 - "$1" <<'PY'
import ctypes as c, sys
x = c.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = c.c_void_p
x.XInternAtom.restype = c.c_ulong
x.XInternAtom.argtypes = [c.c_void_p, c.c_char_p, c.c_int]
x.XSendEvent.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_long, c.c_void_p]
x.XFlush.argtypes = [c.c_void_p]
class Message(c.Structure):
    _fields_ = [("type", c.c_int), ("serial", c.c_ulong), ("send_event", c.c_int),
                ("display", c.c_void_p), ("window", c.c_ulong), ("message_type", c.c_ulong),
                ("format", c.c_int), ("data", c.c_long * 5)]
class Event(c.Union):
    _fields_ = [("xclient", Message), ("pad", c.c_long * 24)]
d = x.XOpenDisplay(None)
window = int(sys.argv[1])
e = Event()
e.xclient.type, e.xclient.window, e.xclient.format = 33, window, 32  # ClientMessage
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, window, 0, 0, c.byref(e))
x.XFlush(d)
PY
}

count_outputs() { find "$out" -type f | wc -l; }

# Prints the outputs that do not decode whole, each on a line.
broken_outputs() {
    # shellcheck disable=SC2016 # expanded by the inner sh
    find "$out" -type f -print0 | xargs -0 -r -n 20 -P 2 sh -c '
        /usr/bin/convert -regard-warnings "$@" null: 2>/dev/null && exit 0
        for f; do /usr/bin/convert -regard-warnings "$f" null: 2>/dev/null || echo "$f"; done' sh
}

soak_round() {
    local removes cancel_at close_at win box status peak at_cancel after_cancel at_close
    rm -rf "$out" "$work/run" "$work/appdata"
    mkdir -p "$work/run" "$work/appdata"
    local started=$SECONDS
    mapfile -t files < <(find "$in" -type f | shuf)
    # Own settings folder; the core, if any, lands in run/.
    (
        cd "$work/run"
        ulimit -c unlimited
        APPDATA="$work/appdata" LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
            exec /usr/bin/time -f '%M %x' -o "$work/rss" "$app" "${files[@]}"
    ) >/dev/null 2>"$work/err" &
    local pid=$!
    win=$(wait_window '^Tessarin Batch$' 120) || fail "the window did not appear"
    sleep "$(rnd 1 3)"

    removes=$((3 + RANDOM % 6))
    for _ in $(seq "$removes"); do
        local x=$((CARD0[0] + 104 * (RANDOM % 6)))
        xdotool mousemove "$x" "${CARD0[1]}" sleep 0.3 \
            mousemove $((x + DEL_DX)) $((CARD0[1] + DEL_DY)) sleep 0.2 click 1 \
            mousemove "${PREVIEW[@]}" sleep 0.2
    done

    # Output Settings start folded at this height, at the end of the scrolling left column.
    xdotool mousemove "${LEFT[@]}" click --repeat 30 --delay 20 5 \
        mousemove "${OUTPUT_FOLD[@]}" sleep 0.3 click 1 sleep 0.5 \
        mousemove "${LEFT[@]}" click --repeat 30 --delay 20 5 sleep 0.3
    xdotool mousemove "${OUTDIR[@]}" click 1 key ctrl+a type --delay 5 "$out"
    xdotool mousemove "${START[@]}" click 1
    for _ in $(seq 240); do [ -d "$out" ] && break; sleep 0.25; done
    [ -d "$out" ] || fail "the first run did not start"
    cancel_at=$(rnd 0.2 5)
    sleep "$cancel_at"
    xdotool mousemove "${CANCEL[@]}" click 1
    at_cancel=$(count_outputs)
    box=$(wait_window '^Done$' 180) || fail "no summary after Cancel"
    after_cancel=$(($(count_outputs) - at_cancel))
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) windowfocus "$box" key Return
    for _ in $(seq 120); do xdotool search --onlyvisible --name '^Done$' >/dev/null || break; sleep 0.25; done

    xdotool mousemove "${START[@]}" click 1
    close_at=$(rnd 0.5 3)
    sleep "$close_at"
    close_window "$win"
    at_close=$(count_outputs)
    local t=0
    while kill -0 "$pid" 2>/dev/null && [ "$t" -lt 720 ]; do sleep 0.25; t=$((t + 1)); done
    if kill -0 "$pid" 2>/dev/null; then
        mkdir -p "$keep"
        gdb -p "$(pgrep -P "$pid")" -batch -ex 'thread apply all bt' >"$keep/stacks.txt" 2>&1 || true
        fail "the window did not end within 180 s of its close"
    fi
    wait "$pid" && status=0 || status=$?

    grep -q 'Command terminated by signal' "$work/rss" && fail "crashed: $(head -n1 "$work/rss")"
    [ "$status" -eq 0 ] || fail "exit status $status"
    [ -z "$(find "$work/run" -name 'core*')" ] || fail "a core was dumped"
    grep -Eq 'Sanitizer|runtime error:' "$work/err" && fail "sanitizer report"
    local hidden
    hidden=$(find "$out" -mindepth 1 \( -name '.*' -o -name '*.part' \) -printf '%f ')
    [ -z "$hidden" ] || fail "staging files left: $hidden"
    local broken
    broken=$(broken_outputs)
    [ -z "$broken" ] || fail "outputs that do not decode whole: $broken"
    read -r peak _ <"$work/rss"
    printf '%2d  removed %d  cancel at %4.2f s: %3d files +%d after  close at %4.2f s: %3d files +%d after  %3d s  peak %6d KiB\n' \
        "$round" "$removes" "$cancel_at" "$at_cancel" "$after_cancel" "$close_at" "$at_close" \
        $(($(count_outputs) - at_close)) $((SECONDS - started)) "$peak"
    echo "$peak" >>"$work/peaks"
}

round=0
"$root/scripts/soak_inputs.sh" "$work" 1024x768 640x480
echo "soak_window: 500 inputs (450 good, 50 bad), $rounds rounds, $preset build"
for round in $(seq 1 "$rounds"); do
    soak_round
done
mapfile -t peaks <"$work/peaks"
echo "soak_window: passed; peak memory round 1 ${peaks[0]} KiB, round $rounds ${peaks[-1]} KiB," \
    "growth $((peaks[-1] - peaks[0])) KiB"
# Each round is a new process, so one pair of rounds is noisy; the fitted line is the trend.
awk '{ n++; sx += n; sy += $1; sxx += n * n; sxy += n * $1; syy += $1 * $1 }
    END { slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0
          sd = n > 1 ? sqrt((syy - sy * sy / n) / (n - 1)) : 0
          printf "soak_window: trend %+.0f KiB per round; mean %.0f KiB, spread (sd) %.0f KiB\n",
                 slope, sy / n, sd }' "$work/peaks"
