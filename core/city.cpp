#include "core/city.h"

#include "core/game_state.h"
#include "core/sprites.h"
#include "platform/services/clock.h"

std::int32_t cityGrid[kCityColumns][kCityRows] = {};
std::uint32_t cityRandomState = 1;

void SeedCityRandom(std::uint32_t seed) {
    cityRandomState = seed;
}

// The classic linear congruential rule: a city is a function of its seed.
std::int32_t NextCityRandom() {
    cityRandomState = cityRandomState * 214013u + 2531011u;
    return static_cast<std::int32_t>((cityRandomState >> 16) & 32767u);
}

namespace {
std::int32_t RoofType() {
    return NextCityRandom() % 3 == 1 ? 4 : 7;
}

std::int32_t FloorType() {
    switch (NextCityRandom() % 6) {
    case 0:
        return 3;
    case 1:
        return 5;
    case 2:
        return 6;
    default:
        return 1;
    }
}
} // namespace

void GenerateCity() {
    if (gameState != STATE_PLAYING || cityPending == 0) {
        return;
    }
    SeedCityRandom(static_cast<std::uint32_t>(platform::CalendarTime()));
    for (int c = 0; c < kCityColumns; ++c) {
        columnHeight = NextCityRandom() % (level + 2) - 1;
        for (int k = 0; k <= columnHeight; ++k) {
            // the ground floor takes no draw; the roof and each middle floor take one
            cityGrid[c][kCityRows - 1 - k] = k == 0 ? 2 : (k == columnHeight ? RoofType() : FloorType());
        }
    }
    cityPending = 0;
    sprites[SLOT_PLANE].x = 0;
    sprites[SLOT_PLANE].y = -4;
}
