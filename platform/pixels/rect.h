#pragma once
// Screen rectangles: left and top inside, right and bottom just outside.
#include <cstdint>

namespace platform {

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

inline bool SetRect(Rect* rect, std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom) {
    if (rect == nullptr) {
        return false;
    }
    *rect = Rect{left, top, right, bottom};
    return true;
}

} // namespace platform
