#!/bin/sh
# Crashes with Space held from the first frame, over the same six cities for
# two minutes each, at each frame step given (default 16 and 59 ms): a slow
# display should play the game of a fast one.
# Usage: bench/held_space_crashes.sh BUILD_DIR [STEP_MS...]
set -eu
build=$(cd "$1" && pwd)
shift
[ $# -gt 0 ] || set -- 16 59
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build/run/DATA" "$build/run/SOUND" "$build/run/MUSIC" "$work/"
for step in "$@"; do
    total=0
    line=""
    for city in 1700000100 1700000200 1700000300 1700000400 1700000500 1700000600; do
        printf 'calendar %s\nstep %s\nframes 3\ntap enter\nframes 2\npress space\nwait 120000\n' \
            "$city" "$step" >"$work/run.sim"
        rm -f "$work/events.txt"
        (cd "$work" && "$build/tools/sim/velmora2-sim" run.sim >/dev/null)
        # sound 5 is the crash.
        n=$(grep -c ' sound 5$' "$work/events.txt" || true)
        total=$((total + n))
        line="$line $n"
    done
    echo "step $step ms: crashes$line, $total in all"
done
