#pragma once
// What the program still holds of the platform: after it has ended, every
// count is zero when it gave back all it took.
#include <string>

namespace platform::headless {

struct LiveObjects {
    int displays = 0;
    int surfaces = 0;
    int gdiObjects = 0; // bitmaps and drawing contexts
    int inputs = 0;
    int inputDevices = 0;
    int sounds = 0;
    int soundBuffers = 0;
    int musicLoaders = 0;
    int performances = 0;
    int segments = 0;
};

LiveObjects CountLiveObjects();
// "2 surfaces, 1 sound buffer"; empty when nothing is alive.
std::string DescribeLiveObjects(const LiveObjects& live);

} // namespace platform::headless
