#!/bin/sh
# The house rules of the includes. Only the SDL backend (and its own tests)
# may include SDL or FluidSynth; the game's own code names no backend; the
# platform's rooms include only rooms below them (support, then pixels and
# sound, then the services, then the backend contract), never a backend, a
# program, a tool or the game; which backend runs is each program's choice.
cd "$(dirname "$0")/.."
status=0
complain() {
    if [ -n "$2" ]; then
        echo "$1:"
        echo "$2"
        status=1
    fi
}
includes() { # folders... -> files that include one of the patterns in $pattern
    grep -rlE "#include *[<\"]($pattern)" "$@" 2>/dev/null
}

pattern='SDL|fluidsynth'
complain "SDL or FluidSynth included outside platform/sdl/" \
    "$(includes core shell graphics input audio platform programs tools tests assets \
       | grep -v '^platform/sdl/' | grep -v '^tests/platform/sdl/')"

pattern='(windows|mmsystem|audioclient|mmdeviceapi|shlobj|xinput)\.h>'
complain "<windows.h> or another Win32 header included outside platform/windows/*.cpp" \
    "$(includes core shell graphics input audio platform programs tools tests assets \
       | grep -vE '^platform/windows/[a-z_]+\.cpp$')"

pattern='platform/(sdl|headless|web|windows)/'
complain "game code includes a backend" "$(includes core shell graphics input audio)"

for room in support pixels sound services backend; do
    case $room in
    support) allowed='support' ;;
    pixels) allowed='support|pixels' ;;
    sound) allowed='support|sound' ;;
    services) allowed='support|pixels|sound|services' ;;
    backend) allowed='support|pixels|sound|services|backend' ;;
    esac
    pattern='(platform/[a-z_]+|core|shell|graphics|input|audio|programs|tools|tests)/'
    bad=$(grep -rnoE "#include *\"$pattern" platform/$room 2>/dev/null \
          | grep -vE "#include *\"platform/($allowed)/")
    complain "platform/$room/ includes a room above it, a backend, a program, a tool or the game" "$bad"
done

pattern='tools/|programs/'
complain "a backend includes a program or a tool" "$(includes platform/sdl platform/headless platform/web platform/windows)"

loose=$(find platform -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \))
complain "source files loose in platform/ (each belongs in a room)" "$loose"

[ $status -eq 0 ] && echo "platform boundary: ok"
exit $status
