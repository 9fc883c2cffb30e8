// Sprite-sized rows go through overlapping vector moves whose split depends on
// the width and on the processor: every width up to a few moves, at several
// offsets, on the wide path and the portable one, against a pixel-by-pixel copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pixels/blitter.h"

using namespace platform;

namespace {

constexpr std::uint16_t kKey = 0xF81F;
constexpr std::uint16_t kUntouched = 0x5A5A;

struct Plane {
    std::vector<std::uint16_t> pixels;
    PixelPlane plane;

    Plane(std::int32_t width, std::int32_t height, std::int32_t stride)
        : pixels(static_cast<std::size_t>(stride) * height, kUntouched), plane{pixels.data(), width, height,
                                                                               stride} {}
    std::uint16_t& At(std::int32_t x, std::int32_t y) {
        return pixels[static_cast<std::size_t>(y) * plane.stride + x];
    }
};

// Every width up to just over four 32-byte moves, then a few long rows.
std::vector<std::int32_t> Widths() {
    std::vector<std::int32_t> widths;
    for (std::int32_t w = 1; w <= 70; ++w) {
        widths.push_back(w);
    }
    for (std::int32_t w : {127, 128, 129, 200, 511, 512, 513}) {
        widths.push_back(w);
    }
    return widths;
}

// Source pixels that are all different from each other and from the key;
// with `keyed`, every row has single key pixels a row's own distance apart,
// so that its runs are short in one row and several moves long in another.
Plane Source(std::int32_t width, std::int32_t height, bool keyed) {
    constexpr std::int32_t kHoleDistance[] = {2, 5, 17, 33, 66, 140};
    Plane source(width, height, width + 3);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const bool hole = keyed && x % kHoleDistance[y % 6] == 0;
            source.At(x, y) = hole ? kKey : static_cast<std::uint16_t>(1 + x + 1000 * y);
        }
    }
    return source;
}

class BlitterRows : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { AllowWideMoves(GetParam()); }
    void TearDown() override { AllowWideMoves(true); }
};

TEST_P(BlitterRows, OpaqueCopiesMatchAPixelByPixelCopyAtEveryWidthAndOffset) {
    for (std::int32_t width : Widths()) {
        const std::int32_t height = 5;
        Plane source = Source(width + 2, height, false);
        for (std::int32_t sourceX : {0, 1, 2}) {
            for (std::int32_t destX : {0, 1, 2, 3, 5}) {
                Plane dest(width + 8, height + 2, width + 13);
                const BlitPlan plan{destX, 1, sourceX, 0, width, height};
                CopyOpaque(dest.plane, source.plane, plan);
                for (std::int32_t y = 0; y < height + 2; ++y) {
                    for (std::int32_t x = 0; x < dest.plane.stride; ++x) {
                        const bool inside = y >= 1 && y < 1 + height && x >= destX && x < destX + width;
                        const std::uint16_t want =
                            inside ? source.At(x - destX + sourceX, y - 1) : kUntouched;
                        ASSERT_EQ(dest.At(x, y), want) << "width " << width << " from " << sourceX << " to "
                                                       << destX << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST_P(BlitterRows, KeyedCopiesMatchAPixelByPixelCopyAtEveryWidthAndOffset) {
    for (std::int32_t width : Widths()) {
        const std::int32_t height = 6;
        Plane source = Source(width + 2, height, true);
        OpaqueRuns runs;
        runs.Build(source.plane, kKey);
        for (std::int32_t sourceX : {0, 1, 2}) {
            for (std::int32_t destX : {0, 1, 3}) {
                Plane dest(width + 8, height + 2, width + 13);
                const BlitPlan plan{destX, 1, sourceX, 0, width, height};
                CopyKeyed(dest.plane, source.plane, runs, plan);
                for (std::int32_t y = 0; y < height + 2; ++y) {
                    for (std::int32_t x = 0; x < dest.plane.stride; ++x) {
                        const bool inside = y >= 1 && y < 1 + height && x >= destX && x < destX + width;
                        const std::uint16_t s = inside ? source.At(x - destX + sourceX, y - 1) : kKey;
                        const std::uint16_t want = s == kKey ? kUntouched : s;
                        ASSERT_EQ(dest.At(x, y), want) << "width " << width << " from " << sourceX << " to "
                                                       << destX << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, BlitterRows, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Wide" : "Portable";
                         });

} // namespace
