#!/bin/bash
# What the game costs on a desktop, beside a plain SDL2 program drawing the
# same frames (bench/plain_sdl_frame.cpp), in one run on one X server (Xvfb):
# under openbox: the start-up to the first frame on the screen with its
# processor time (and with the first second after it, the soundfont's load), and
# the processor time per frame and as a share of one core on the title screen
# and in play, at 60 frames a second, and the memory it holds (resident) at the
# end.
#
#   bench/desktop_cost.sh [BUILD_DIR] [SCREEN] [ROUNDS] [OTHER_GAME]
#
# BUILD_DIR defaults to build/release, SCREEN (the X screen, so the size the
# picture is scaled to) to 1280x1024, ROUNDS (runs of each, alternating) to 3.
# OTHER_GAME, another build of the game (an older one, say), is measured in
# the same rounds and the same folder.
set -u
build=$(cd "${1:-build/release}" && pwd)
screen=${2:-1280x1024}
rounds=${3:-3}
other=${4:-}
run=$build/run
probe=$build/bench/libpresent_probe.so
game=$run/velmora2
work=$(mktemp -d)
wm=
trap 'kill $wm $xvfb 2>/dev/null; rm -rf "$work"' EXIT

# Only clients holding this cookie reach the server: other runs on the machine
# cannot, even on a display number used before. The entry is for any display
# (family ffff, no number), as the number is known only once the server runs.
export XAUTHORITY=$work/xauthority
printf 'ffff 0000 0000 0012 4d49542d4d414749432d434f4f4b49452d31 0010 %s\n' "$(mcookie)" |
    xauth -q -f "$XAUTHORITY" nmerge - 2>/dev/null
Xvfb -displayfd 1 -auth "$XAUTHORITY" -screen 0 "${screen}x24" -nolisten tcp >"$work/display" 2>"$work/xvfb.txt" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.txt" >&2; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
# A window manager, as on a desktop: full-screen windows need one to fill the screen.
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
export SDL_AUDIODRIVER=dummy

# measure NAME SKIP WINDOW KEY_AT COMMAND...: one run; prints its result line.
measure() {
    local name=$1 skip=$2 window=$3 keyAt=$4
    shift 4
    local out=$work/$name.$RANDOM
    local t0
    t0=$(date +%s%N)
    (cd "$run" && PRESENT_PROBE_OUT=$out PRESENT_PROBE_SKIP=$skip PRESENT_PROBE_WINDOW=$window \
        LD_PRELOAD=$probe exec "$@") >/dev/null 2>&1 &
    local pid=$!
    if [ "$keyAt" != - ]; then
        sleep "$keyAt"
        # Held for a few frames: the game reads the keyboard once a frame.
        xdotool keydown Return >/dev/null 2>&1
        sleep 0.15
        xdotool keyup Return >/dev/null 2>&1
    fi
    for _ in $(seq 300); do grep -q '^window' "$out" 2>/dev/null && break; sleep 0.05; done
    local rss
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    awk -v name="$name" -v t0="$t0" -v rss="${rss:-0}" '
        $1 == "first"  { start = ($2 - t0) / 1e6; startCpu = $3 / 1e6 }
        $1 == "second" { secondCpu = $2 / 1e6 }
        $1 == "window" { frames = $2; wall = $3 / 1e9; cpu = $4 / 1e9 }
        END {
            if (frames == 0) { printf "%-12s no result\n", name; exit }
            printf "%-12s start %6.1f ms  cpu %6.1f ms  cpu+1s %6.1f ms  |  %5.1f fps  %7.3f ms cpu/frame  %5.2f %% of a core  |  %5.1f MB\n",
                name, start, startCpu, secondCpu, frames / wall, 1000 * cpu / frames, 100 * cpu / wall, rss / 1024
        }' "$out"
}

echo "screen $screen, $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
for round in $(seq "$rounds"); do
    echo "-- round $round"
    measure game-title 1 2,7 - "$game"
    measure plain-title 0 2,7 - "$build/bench/plain_sdl_frame" title 9
    measure game-play 1 3,8 1.5 "$game"
    measure plain-play 0 3,8 - "$build/bench/plain_sdl_frame" play 10
    if [ -n "$other" ]; then
        measure other-title 1 2,7 - "$other"
        measure other-play 1 3,8 1.5 "$other"
    fi
done
