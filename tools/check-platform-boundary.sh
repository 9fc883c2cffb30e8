#!/bin/sh
# Only the SDL backend may include SDL or FluidSynth.
cd "$(dirname "$0")/.."
bad=$(grep -rlE '#include *[<"](SDL|fluidsynth)' core shell graphics input audio platform tools tests assets 2>/dev/null \
      | grep -v '^platform/sdl/' | grep -v '^bench/' | grep -v '^tests/platform/sdl_')
if [ -n "$bad" ]; then
    echo "SDL or FluidSynth included outside platform/sdl/:"
    echo "$bad"
    exit 1
fi
echo "platform boundary: ok"
