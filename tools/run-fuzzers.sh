#!/bin/sh
# Runs every libFuzzer program of a fuzz build for SECONDS each, starting from
# the seed corpora (the generated pictures, sounds, songs and scripts, and the
# inputs kept in tests/fuzz/corpus). Prints the executions and the coverage of
# each; a crash is copied into tests/fuzz/crashes/TARGET/, where make test
# replays it from then on, and makes this script fail.
#   tools/run-fuzzers.sh BUILD_DIR SECONDS
set -u
build=$1
seconds=$2
source=$(cd "$(dirname "$0")/.." && pwd)
run="$build/run"
failed=0
summary=""
for target in bmp wav midi script; do
    program="$build/tests/fuzz/fuzz_$target"
    work="$build/fuzz-work/$target"
    mkdir -p "$work/corpus" "$work/artifacts"
    case $target in
        bmp) seeds="$run/DATA" ;;
        wav) seeds="$run/SOUND" ;;
        midi) seeds="$run/MUSIC" ;;
        script) seeds="$source/tests/scenario/golden $source/docs/screenshots.sim" ;;
    esac
    for s in $seeds "$source/tests/fuzz/corpus/$target" "$source/tests/fuzz/crashes/$target"; do
        if [ -d "$s" ]; then
            find "$s" -type f -exec cp {} "$work/corpus/" \;
        elif [ -f "$s" ]; then
            cp "$s" "$work/corpus/"
        fi
    done
    echo "== fuzz_$target for $seconds s"
    # The WAV and BMP seeds are whole pictures and sounds; inputs may grow to them.
    ASAN_OPTIONS=detect_leaks=1 "$program" -max_total_time="$seconds" -print_final_stats=1 \
        -max_len=1048576 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/artifacts/" "$work/corpus" > "$work/log.txt" 2>&1
    status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -1)
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$work/log.txt" | tail -1)
    corpus=$(ls "$work/corpus" | wc -l)
    line="fuzz_$target: ${runs:-?} executions, ${cov:-no coverage line}, corpus $corpus inputs"
    if [ $status -ne 0 ]; then
        mkdir -p "$source/tests/fuzz/crashes/$target"
        for a in "$work"/artifacts/*; do
            [ -f "$a" ] && cp "$a" "$source/tests/fuzz/crashes/$target/"
        done
        line="$line: FAILED (status $status, see $work/log.txt; inputs copied to tests/fuzz/crashes/$target/)"
        failed=1
    fi
    echo "$line"
    summary="$summary$line
"
done
echo
echo "$summary"
exit $failed
