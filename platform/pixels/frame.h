#pragma once
// One picture as the display flips it: the front buffer's RGB565 pixels, with
// what is known of the rows that changed since the picture before.
#include <cstdint>

namespace platform {

struct Frame {
    const std::uint16_t* pixels = nullptr; // RGB565, top-down
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0; // pixels from one row to the next
    // Presents are numbered in order across the process (0: not numbered).
    std::uint64_t serial = 0;
    // Per row, nonzero where it may differ from the frame numbered one less;
    // the rows left zero hold what they held there. nullptr: any row may differ.
    const std::uint8_t* rowsMayDiffer = nullptr;
};

} // namespace platform
