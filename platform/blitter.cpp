/*
 * Copies rectangles of 16-bit pixels between planes, either whole or leaving out one key colour.
 * PlanBlit checks and clips a pair of rectangles into a BlitPlan, and the copy functions rely on
 * that plan without testing bounds again. For keyed copies, OpaqueRuns::Build lists the spans of
 * non-key pixels in each row, and CopyKeyed then moves spans instead of testing pixels. The runs
 * describe the picture as it was at Build, so they must be built again when its pixels or key
 * change. CopyKeyedSelect needs no runs and tests each pixel instead.
 */
#include "platform/blitter.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Sprite rows are short (a 40-pixel brick row is 80 bytes): a library call per
// run would cost more than the copy. Whole 32-byte moves, the last one
// overlapping the one before; long rows go to memcpy. Source and destination
// must not overlap.
inline void CopyPixels(std::uint16_t* to, const std::uint16_t* from, std::size_t n) {
    if (n >= 512) {
        std::memcpy(to, from, n * sizeof(std::uint16_t));
    } else if (n >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            std::memcpy(to + i, from + i, 32);
        }
        // For n = 40 the loop copies pixels 0 to 31, and this move copies 24 to 39, writing 24 to
        // 31 twice with the same values.
        if (i < n) {
            std::memcpy(to + n - 16, from + n - 16, 32);
        }
    } else if (n >= 8) {
        // Two moves cover 8 to 15 pixels: for n = 11 they copy 0 to 7 and 3 to 10.
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 8, from + n - 8, 16);
    } else {
        // The bits of n pick the moves: 7 is 4 + 2 + 1, and 0 copies nothing.
        if (n & 4) {
            std::memcpy(to, from, 8);
            to += 4;
            from += 4;
        }
        if (n & 2) {
            std::memcpy(to, from, 4);
            to += 2;
            from += 2;
        }
        if (n & 1) {
            *to = *from;
        }
    }
}

} // namespace

void CopyKeyed(const PixelPlane& dest, const PixelPlane& source, const OpaqueRuns& runs, const BlitPlan& plan) {
    if (runs.FullyOpaque()) {
        CopyOpaque(dest, source, plan);
        return;
    }
    const std::int32_t first = plan.sourceX;
    const std::int32_t last = plan.sourceX + plan.width;
    // With `to` moved by this amount, one source column indexes both rows: for destX 100 and
    // sourceX 40 the shift is 60, so column 45 lands on 105.
    const std::int32_t shift = plan.destX - plan.sourceX;
    for (std::int32_t y = 0; y < plan.height; ++y) {
        const std::span<const OpaqueRun> row = runs.Row(plan.sourceY + y);
        const std::uint16_t* from = source.Row(plan.sourceY + y);
        std::uint16_t* to = dest.Row(plan.destY + y) + shift;
        // Strips of frames hold many runs per row; start at the first that reaches the window.
        auto run = row.begin();
        if (row.size() > 4) {
            // Build lists a row's runs from left to right without overlap, so their ends ascend
            // and a binary search is valid.
            run = std::partition_point(row.begin(), row.end(), [first](const OpaqueRun& r) { return r.end <= first; });
        }
        for (; run != row.end() && run->begin < last; ++run) {
            const std::int32_t b = std::max(run->begin, first);
            const std::int32_t e = std::min(run->end, last);
            // In rows of four runs or fewer the search is skipped, so a run may end before the
            // window: run 0 to 5 with `first` 20 gives b = 20 and e = 5, and nothing is copied.
            if (e > b) {
                CopyPixels(to + b, from + b, static_cast<std::size_t>(e - b));
            }
        }
    }
}

void OpaqueRuns::Build(const PixelPlane& picture, std::optional<std::uint32_t> key) {
    runs_.clear();
    rowStart_.clear();
    rowStart_.reserve(static_cast<std::size_t>(picture.height) + 1);
    // A 16-bit pixel can never equal a key above 0xFFFF, so such a key counts as none and every
    // row becomes one full run.
    const bool keyed = key.has_value() && *key <= 0xFFFFu;
    const auto k = static_cast<std::uint16_t>(keyed ? *key : 0);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        rowStart_.push_back(static_cast<std::uint32_t>(runs_.size()));
        if (!keyed) {
            runs_.push_back({0, picture.width});
            continue;
        }
        const std::uint16_t* row = picture.Row(y);
        std::int32_t x = 0;
        while (x < picture.width) {
            while (x < picture.width && row[x] == k) {
                ++x;
            }
            const std::int32_t begin = x;
            while (x < picture.width && row[x] != k) {
                ++x;
            }
            if (x > begin) {
                runs_.push_back({begin, x});
            }
        }
    }
    // The closing entry gives the last row an end, since Row reads `rowStart_[y + 1]`.
    rowStart_.push_back(static_cast<std::uint32_t>(runs_.size()));
    // The count alone proves nothing: a row with two runs and a row with none also make two runs
    // for two rows. Each run must span the full width as well.
    fullyOpaque_ = runs_.size() == static_cast<std::size_t>(picture.height) &&
                   std::all_of(runs_.begin(), runs_.end(),
                               [&](const OpaqueRun& r) { return r.begin == 0 && r.end == picture.width; });
}

std::span<const OpaqueRun> OpaqueRuns::Row(std::int32_t y) const {
    // `y` must be a row of the picture given to Build; a row made only of key pixels gives an
    // empty span.
    return std::span<const OpaqueRun>(runs_.data() + rowStart_[y], rowStart_[y + 1] - rowStart_[y]);
}

BlitCheck PlanBlit(const Rect& dest, std::int32_t destWidth, std::int32_t destHeight, const Rect& source,
                   std::int32_t sourceWidth, std::int32_t sourceHeight, BlitPlan* plan) {
    // The source is never clipped: it must be non-empty and lie wholly inside its plane. `plan` is
    // written only when the result is Ok.
    if (source.left < 0 || source.top < 0 || source.right > sourceWidth || source.bottom > sourceHeight ||
        source.left >= source.right || source.top >= source.bottom) {
        return BlitCheck::BadRect;
    }
    // 64-bit so that rectangles near the int32 limits cannot overflow.
    const std::int64_t w = static_cast<std::int64_t>(source.right) - source.left;
    const std::int64_t h = static_cast<std::int64_t>(source.bottom) - source.top;
    // There is no scaling here, so both rectangles must have the same size.
    if (static_cast<std::int64_t>(dest.right) - dest.left != w ||
        static_cast<std::int64_t>(dest.bottom) - dest.top != h) {
        return BlitCheck::BadRect;
    }
    const std::int64_t left = std::max<std::int64_t>(dest.left, 0);
    const std::int64_t top = std::max<std::int64_t>(dest.top, 0);
    const std::int64_t right = std::min<std::int64_t>(dest.right, destWidth);
    const std::int64_t bottom = std::min<std::int64_t>(dest.bottom, destHeight);
    if (left >= right || top >= bottom) {
        return BlitCheck::NothingVisible;
    }
    plan->destX = static_cast<std::int32_t>(left);
    plan->destY = static_cast<std::int32_t>(top);
    // Whatever is cut off the left or top of the destination is skipped in the source too: with
    // dest.left -10, source.left 40 and width 40, the copy starts at source column 50 and is 30
    // wide.
    plan->sourceX = static_cast<std::int32_t>(source.left + (left - dest.left));
    plan->sourceY = static_cast<std::int32_t>(source.top + (top - dest.top));
    plan->width = static_cast<std::int32_t>(right - left);
    plan->height = static_cast<std::int32_t>(bottom - top);
    return BlitCheck::Ok;
}

void CopyOpaque(const PixelPlane& dest, const PixelPlane& source, const BlitPlan& plan) {
    // A clipped plan as wide as both planes must start at column 0 in each, so the rows follow one
    // another in memory and the stride's padding can be copied along.
    if (plan.width == dest.width && plan.width == source.width && dest.stride == source.stride) {
        // Whole rows of equal layout: one block, as fast as the memory goes.
        std::memcpy(dest.Row(plan.destY), source.Row(plan.sourceY),
                    static_cast<std::size_t>(plan.height) * dest.stride * sizeof(std::uint16_t));
        return;
    }
    for (std::int32_t y = 0; y < plan.height; ++y) {
        CopyPixels(dest.Row(plan.destY + y) + plan.destX, source.Row(plan.sourceY + y) + plan.sourceX,
                   static_cast<std::size_t>(plan.width));
    }
}

void CopyKeyedSelect(const PixelPlane& dest, const PixelPlane& source, std::uint16_t key, const BlitPlan& plan) {
    for (std::int32_t y = 0; y < plan.height; ++y) {
        // `__restrict` promises that the two rows do not overlap; a copy within one picture would
        // break that.
        const std::uint16_t* __restrict from = source.Row(plan.sourceY + y) + plan.sourceX;
        std::uint16_t* __restrict to = dest.Row(plan.destY + y) + plan.destX;
        for (std::int32_t x = 0; x < plan.width; ++x) {
            const std::uint16_t s = from[x];
            // The mask is 0xFFFF where the source equals the key, keeping the destination pixel,
            // and 0 elsewhere, taking the source pixel, with no branch.
            const std::uint16_t keep = static_cast<std::uint16_t>(-static_cast<std::uint16_t>(s == key));
            to[x] = static_cast<std::uint16_t>((to[x] & keep) | (s & ~keep));
        }
    }
}

} // namespace platform
