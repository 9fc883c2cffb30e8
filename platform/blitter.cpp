#include "platform/blitter.h"

#include <algorithm>
#include <cstring>

namespace platform {

void OpaqueRuns::Build(const PixelPlane& picture, std::optional<std::uint32_t> key) {
    runs_.clear();
    rowStart_.clear();
    rowStart_.reserve(static_cast<std::size_t>(picture.height) + 1);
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
    rowStart_.push_back(static_cast<std::uint32_t>(runs_.size()));
}

std::span<const OpaqueRun> OpaqueRuns::Row(std::int32_t y) const {
    return std::span<const OpaqueRun>(runs_.data() + rowStart_[y], rowStart_[y + 1] - rowStart_[y]);
}

BlitCheck PlanBlit(const Rect& dest, std::int32_t destWidth, std::int32_t destHeight, const Rect& source,
                   std::int32_t sourceWidth, std::int32_t sourceHeight, BlitPlan* plan) {
    if (source.left < 0 || source.top < 0 || source.right > sourceWidth || source.bottom > sourceHeight ||
        source.left >= source.right || source.top >= source.bottom) {
        return BlitCheck::BadRect;
    }
    // 64-bit so that rectangles near the int32 limits cannot overflow.
    const std::int64_t w = static_cast<std::int64_t>(source.right) - source.left;
    const std::int64_t h = static_cast<std::int64_t>(source.bottom) - source.top;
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
    plan->sourceX = static_cast<std::int32_t>(source.left + (left - dest.left));
    plan->sourceY = static_cast<std::int32_t>(source.top + (top - dest.top));
    plan->width = static_cast<std::int32_t>(right - left);
    plan->height = static_cast<std::int32_t>(bottom - top);
    return BlitCheck::Ok;
}

void CopyOpaque(const PixelPlane& dest, const PixelPlane& source, const BlitPlan& plan) {
    const std::size_t bytes = static_cast<std::size_t>(plan.width) * sizeof(std::uint16_t);
    for (std::int32_t y = 0; y < plan.height; ++y) {
        std::memmove(dest.Row(plan.destY + y) + plan.destX, source.Row(plan.sourceY + y) + plan.sourceX, bytes);
    }
}

void CopyKeyed(const PixelPlane& dest, const PixelPlane& source, const OpaqueRuns& runs, const BlitPlan& plan) {
    const std::int32_t first = plan.sourceX;
    const std::int32_t last = plan.sourceX + plan.width;
    const std::int32_t shift = plan.destX - plan.sourceX;
    for (std::int32_t y = 0; y < plan.height; ++y) {
        const std::span<const OpaqueRun> row = runs.Row(plan.sourceY + y);
        const std::uint16_t* from = source.Row(plan.sourceY + y);
        std::uint16_t* to = dest.Row(plan.destY + y) + shift;
        // Strips of frames hold many runs per row; start at the first that reaches the window.
        auto run = row.begin();
        if (row.size() > 4) {
            run = std::partition_point(row.begin(), row.end(), [first](const OpaqueRun& r) { return r.end <= first; });
        }
        for (; run != row.end() && run->begin < last; ++run) {
            const std::int32_t b = std::max(run->begin, first);
            const std::int32_t e = std::min(run->end, last);
            if (e > b) {
                std::memmove(to + b, from + b, static_cast<std::size_t>(e - b) * sizeof(std::uint16_t));
            }
        }
    }
}

void CopyKeyedSelect(const PixelPlane& dest, const PixelPlane& source, std::uint16_t key, const BlitPlan& plan) {
    for (std::int32_t y = 0; y < plan.height; ++y) {
        const std::uint16_t* __restrict from = source.Row(plan.sourceY + y) + plan.sourceX;
        std::uint16_t* __restrict to = dest.Row(plan.destY + y) + plan.destX;
        for (std::int32_t x = 0; x < plan.width; ++x) {
            const std::uint16_t s = from[x];
            const std::uint16_t keep = static_cast<std::uint16_t>(-static_cast<std::uint16_t>(s == key));
            to[x] = static_cast<std::uint16_t>((to[x] & keep) | (s & ~keep));
        }
    }
}

} // namespace platform
