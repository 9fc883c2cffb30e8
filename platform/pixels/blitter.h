#pragma once
// Rectangle copies between RGB565 pixel planes: opaque, and with a source
// colour key. A keyed copy goes by the picture's opaque runs, worked out once
// per picture and key, so a sprite costs a few moves per row and the key is
// never compared pixel by pixel while drawing.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/pixels/rect.h"

namespace platform {

struct PixelPlane {
    std::uint16_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0; // pixels from one row to the next

    std::uint16_t* Row(std::int32_t y) const { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
};

// The columns [begin, end) of one row that do not hold the key.
struct OpaqueRun {
    std::int32_t begin = 0;
    std::int32_t end = 0;
};

class OpaqueRuns {
  public:
    // With no key (or a key no 16-bit pixel can hold) every row is one run.
    void Build(const PixelPlane& picture, std::optional<std::uint32_t> key);
    std::span<const OpaqueRun> Row(std::int32_t y) const;
    // No pixel holds the key: a keyed copy is a plain one.
    bool FullyOpaque() const { return fullyOpaque_; }
    std::int32_t Height() const {
        return static_cast<std::int32_t>(rowStart_.empty() ? 0 : rowStart_.size() - 1);
    }

  private:
    std::vector<OpaqueRun> runs_;
    std::vector<std::uint32_t> rowStart_;
    bool fullyOpaque_ = false;
};

// One copy once the destination has been clipped: every coordinate inside its plane.
struct BlitPlan {
    std::int32_t destX = 0;
    std::int32_t destY = 0;
    std::int32_t sourceX = 0;
    std::int32_t sourceY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

enum class BlitCheck { Ok, NothingVisible, BadRect };

// Checks that `source` is a non-empty rectangle inside a source of the given
// size and that `dest` has the same size, then clips `dest` to the destination
// plane, moving the source edges along.
BlitCheck PlanBlit(const Rect& dest, std::int32_t destWidth, std::int32_t destHeight, const Rect& source,
                   std::int32_t sourceWidth, std::int32_t sourceHeight, BlitPlan* plan);

// The copies use the widest moves the processor has (decided at run time);
// turning them off runs the portable path, which every processor has.
void AllowWideMoves(bool allowed);
// True while the widest moves are allowed and the processor has them; the
// frame and bitmap conversions follow the same switch.
bool WideMovesInUse();

// Source and destination memory must not overlap.
void CopyOpaque(const PixelPlane& dest, const PixelPlane& source, const BlitPlan& plan);
// `runs` must have been built from `source` as it is now.
void CopyKeyed(const PixelPlane& dest, const PixelPlane& source, const OpaqueRuns& runs,
               const BlitPlan& plan);
// The same result by comparing every pixel with the key (branch-free, vectorised);
// for pictures that change between blits.
void CopyKeyedSelect(const PixelPlane& dest, const PixelPlane& source, std::uint16_t key,
                     const BlitPlan& plan);

} // namespace platform
