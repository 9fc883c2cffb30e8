#!/bin/sh
# Only the SDL backend may include SDL or FluidSynth, and the game's own code
# names no backend at all: which backends run is the program's composition,
# kept in each backend's folder.
cd "$(dirname "$0")/.."
status=0
bad=$(grep -rlE '#include *[<"](SDL|fluidsynth)' core shell graphics input audio platform tools tests assets 2>/dev/null \
      | grep -v '^platform/sdl/' | grep -v '^bench/' | grep -v '^tests/platform/sdl/')
if [ -n "$bad" ]; then
    echo "SDL or FluidSynth included outside platform/sdl/:"
    echo "$bad"
    status=1
fi
bad=$(grep -rlE '#include *"platform/(sdl|headless|web)/' core shell graphics input audio 2>/dev/null)
if [ -n "$bad" ]; then
    echo "game code includes a backend:"
    echo "$bad"
    status=1
fi
[ $status -eq 0 ] && echo "platform boundary: ok"
exit $status
