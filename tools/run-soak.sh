#!/bin/sh
# Soaks the headless game: PARALLEL velmora2-soak processes (seeds 1 to
# PARALLEL) share MINUTES of simulated play, each checking the game's state
# after every frame. Each run's script stays in BUILD_DIR/run/soak-SEED/.
#   tools/run-soak.sh BUILD_DIR MINUTES PARALLEL
set -u
build=$1
minutes=$2
parallel=$3
seconds=$(( (minutes * 60 + parallel - 1) / parallel ))
cd "$build/run" || exit 1
pids=""
seed=1
while [ $seed -le "$parallel" ]; do
    ../tools/soak/velmora2-soak "$seconds" "$seed" > "soak-$seed.out" 2>&1 &
    pids="$pids $!"
    seed=$((seed + 1))
done
failed=0
for pid in $pids; do
    wait "$pid" || failed=1
done
seed=1
while [ $seed -le "$parallel" ]; do
    cat "soak-$seed.out"
    seed=$((seed + 1))
done
exit $failed
