/*
 * Gathers the platform services' own counts of living objects into one snapshot and puts such a
 * snapshot into words. The description works only from the struct it is given, so it can also
 * serve for counts taken earlier.
 */
#include "platform/headless/live_objects.h"

#include "platform/services/ddraw.h"
#include "platform/services/dinput.h"
#include "platform/services/dmusic.h"
#include "platform/services/dsound.h"
#include "platform/services/gdi.h"

namespace platform::headless {

LiveObjects CountLiveObjects() {
    // One call supplies all three music counts used below.
    const MusicObjectCounts music = LiveMusicObjects();
    return LiveObjects{
        .displays = LiveDirectDrawObjects(),
        .surfaces = LiveDirectDrawSurfaces(),
        .gdiObjects = LiveGdiObjects(),
        .inputs = LiveInputObjects(),
        .inputDevices = LiveInputDevices(),
        .sounds = LiveSoundObjects(),
        .soundBuffers = LiveSoundBuffers(),
        .musicLoaders = music.loaders,
        .performances = music.performances,
        .segments = music.segments,
    };
}

std::string DescribeLiveObjects(const LiveObjects& live) {
    std::string text;
    // Zero counts return before the separator is added, so no stray comma appears. One display and
    // three segments, with the rest zero, become "1 display object, 3 music segments".
    auto add = [&text](int count, const char* one, const char* many) {
        if (count == 0) {
            return;
        }
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + (count == 1 ? one : many);
    };
    add(live.displays, "display object", "display objects");
    add(live.surfaces, "surface", "surfaces");
    add(live.gdiObjects, "bitmap or drawing context", "bitmaps and drawing contexts");
    add(live.inputs, "input object", "input objects");
    add(live.inputDevices, "input device", "input devices");
    add(live.sounds, "sound object", "sound objects");
    add(live.soundBuffers, "sound buffer", "sound buffers");
    add(live.musicLoaders, "music loader", "music loaders");
    add(live.performances, "music performance", "music performances");
    add(live.segments, "music segment", "music segments");
    return text;
}

} // namespace platform::headless
