#include "platform/pixels/blitter.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Moves of 16 and 32 bytes as the compiler's generic vectors: SSE2 or AVX2
// registers on x86-64, depending on the function they are inlined into, and
// whatever the target has elsewhere.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef unsigned char Bytes32 __attribute__((vector_size(32)));

// The first and the last sizeof(T) bytes of a stretch of sizeof(T) to
// 2 * sizeof(T) bytes, both loaded before either is stored.
template <class T>
[[gnu::always_inline]] inline void CopyEnds(unsigned char* to, const unsigned char* from, std::size_t n) {
    T head;
    T tail;
    std::memcpy(&head, from, sizeof(T));
    std::memcpy(&tail, from + n - sizeof(T), sizeof(T));
    std::memcpy(to, &head, sizeof(T));
    std::memcpy(to + n - sizeof(T), &tail, sizeof(T));
}

// The same with two moves at each end: a stretch of 2 to 4 moves.
template <class V>
[[gnu::always_inline]] inline void CopyEndPairs(unsigned char* to, const unsigned char* from, std::size_t n) {
    constexpr std::size_t m = sizeof(V);
    V a;
    V b;
    V c;
    V d;
    std::memcpy(&a, from, m);
    std::memcpy(&b, from + m, m);
    std::memcpy(&c, from + n - 2 * m, m);
    std::memcpy(&d, from + n - m, m);
    std::memcpy(to, &a, m);
    std::memcpy(to + m, &b, m);
    std::memcpy(to + n - 2 * m, &c, m);
    std::memcpy(to + n - m, &d, m);
}

// One row of `n` bytes (even, non-zero); source and destination must not
// overlap. Sprite rows are short (a brick row is 80 bytes): a library call per
// row would cost more than the copy, so a row of up to four moves is a few
// overlapping moves with every load ahead of every store.
template <class V>
[[gnu::always_inline]] inline void CopyRow(unsigned char* to, const unsigned char* from, std::size_t n) {
    constexpr std::size_t m = sizeof(V);
    if (n > 4 * m) {
        if (n >= 1024) {
            std::memcpy(to, from, n);
            return;
        }
        std::size_t i = 0;
        for (; i + 4 * m <= n; i += 4 * m) {
            CopyEndPairs<V>(to + i, from + i, 4 * m);
        }
        if (i < n) {
            CopyEndPairs<V>(to + n - 4 * m, from + n - 4 * m, 4 * m);
        }
    } else if (n >= 2 * m) {
        CopyEndPairs<V>(to, from, n);
    } else if (n >= m) {
        CopyEnds<V>(to, from, n);
    } else if (m > 16 && n >= 16) {
        CopyEnds<Bytes16>(to, from, n);
    } else if (n >= 8) {
        CopyEnds<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        CopyEnds<std::uint32_t>(to, from, n);
    } else {
        CopyEnds<std::uint16_t>(to, from, n);
    }
}

// A sprite's rows lie a screen row apart, too far apart for the hardware to
// fetch ahead, and on a frame just covered by the background every row's
// lines have left the nearest caches: each store would wait for its line in
// turn. Short rows (sprites) have their destination lines fetched a few rows
// ahead; long rows stream well on their own.
constexpr std::int32_t kPrefetchRows = 4;
constexpr std::size_t kPrefetchedRowBytes = 256;

class RowPrefetch {
  public:
    RowPrefetch(const std::uint16_t* firstRow, std::ptrdiff_t stride, std::size_t bytes, std::int32_t rows)
        : firstRow_(reinterpret_cast<const char*>(firstRow)), stride_(stride * 2), bytes_(bytes),
          rows_(bytes <= kPrefetchedRowBytes ? rows : 0) {
        for (std::int32_t y = 0; y < std::min(rows_, kPrefetchRows); ++y) {
            Fetch(y);
        }
    }
    // Called before row y is written.
    void Before(std::int32_t y) const {
        if (y + kPrefetchRows < rows_) {
            Fetch(y + kPrefetchRows);
        }
    }

  private:
    void Fetch(std::int32_t y) const {
        const char* p = firstRow_ + y * stride_;
        for (std::size_t i = 0; i < bytes_; i += 64) {
            __builtin_prefetch(p + i, 1);
        }
        __builtin_prefetch(p + bytes_ - 1, 1);
    }

    const char* firstRow_;
    std::ptrdiff_t stride_;
    std::size_t bytes_;
    std::int32_t rows_;
};

template <class V>
[[gnu::always_inline]] inline void CopyRectWith(const PixelPlane& dest, const PixelPlane& source,
                                                const BlitPlan& plan) {
    const std::size_t n = static_cast<std::size_t>(plan.width) * sizeof(std::uint16_t);
    auto* to = reinterpret_cast<unsigned char*>(dest.Row(plan.destY) + plan.destX);
    auto* from = reinterpret_cast<const unsigned char*>(source.Row(plan.sourceY) + plan.sourceX);
    const std::ptrdiff_t toStride = static_cast<std::ptrdiff_t>(dest.stride) * 2;
    const std::ptrdiff_t fromStride = static_cast<std::ptrdiff_t>(source.stride) * 2;
    const RowPrefetch prefetch(dest.Row(plan.destY) + plan.destX, dest.stride, n, plan.height);
    for (std::int32_t y = 0; y < plan.height; ++y) {
        prefetch.Before(y);
        CopyRow<V>(to, from, n);
        to += toStride;
        from += fromStride;
    }
}

template <class V>
[[gnu::always_inline]] inline void CopyKeyedWith(const PixelPlane& dest, const PixelPlane& source,
                                                 const OpaqueRuns& runs, const BlitPlan& plan) {
    const std::int32_t first = plan.sourceX;
    const std::int32_t last = plan.sourceX + plan.width;
    const std::int32_t shift = plan.destX - plan.sourceX;
    const RowPrefetch prefetch(dest.Row(plan.destY) + plan.destX, dest.stride,
                               static_cast<std::size_t>(plan.width) * sizeof(std::uint16_t), plan.height);
    for (std::int32_t y = 0; y < plan.height; ++y) {
        prefetch.Before(y);
        const std::span<const OpaqueRun> row = runs.Row(plan.sourceY + y);
        const std::uint16_t* from = source.Row(plan.sourceY + y);
        std::uint16_t* to = dest.Row(plan.destY + y) + shift;
        // Strips of frames hold many runs per row; start at the first that reaches the window.
        auto run = row.begin();
        if (row.size() > 4) {
            run = std::partition_point(row.begin(), row.end(),
                                       [first](const OpaqueRun& r) { return r.end <= first; });
        }
        for (; run != row.end() && run->begin < last; ++run) {
            const std::int32_t b = std::max(run->begin, first);
            const std::int32_t e = std::min(run->end, last);
            if (e > b) {
                CopyRow<V>(reinterpret_cast<unsigned char*>(to + b),
                           reinterpret_cast<const unsigned char*>(from + b),
                           static_cast<std::size_t>(e - b) * sizeof(std::uint16_t));
            }
        }
    }
}

void CopyRectPlain(const PixelPlane& dest, const PixelPlane& source, const BlitPlan& plan) {
    CopyRectWith<Bytes16>(dest, source, plan);
}

void CopyKeyedPlain(const PixelPlane& dest, const PixelPlane& source, const OpaqueRuns& runs,
                    const BlitPlan& plan) {
    CopyKeyedWith<Bytes16>(dest, source, runs, plan);
}

#if defined(__x86_64__) || defined(__i386__)
// The same with 32-byte moves, picked at run time where the processor has them.
__attribute__((target("avx2"))) void CopyRectAvx2(const PixelPlane& dest, const PixelPlane& source,
                                                  const BlitPlan& plan) {
    CopyRectWith<Bytes32>(dest, source, plan);
}

__attribute__((target("avx2"))) void CopyKeyedAvx2(const PixelPlane& dest, const PixelPlane& source,
                                                   const OpaqueRuns& runs, const BlitPlan& plan) {
    CopyKeyedWith<Bytes32>(dest, source, runs, plan);
}

bool wideMovesAllowed = true;

bool UseAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && wideMovesAllowed;
}
#endif

} // namespace

void AllowWideMoves(bool allowed) {
#if defined(__x86_64__) || defined(__i386__)
    wideMovesAllowed = allowed;
#else
    static_cast<void>(allowed);
#endif
}

bool WideMovesInUse() {
#if defined(__x86_64__) || defined(__i386__)
    return UseAvx2();
#else
    return false;
#endif
}

void CopyKeyed(const PixelPlane& dest, const PixelPlane& source, const OpaqueRuns& runs,
               const BlitPlan& plan) {
    if (runs.FullyOpaque()) {
        CopyOpaque(dest, source, plan);
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    if (UseAvx2()) {
        CopyKeyedAvx2(dest, source, runs, plan);
        return;
    }
#endif
    CopyKeyedPlain(dest, source, runs, plan);
}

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
    fullyOpaque_ = runs_.size() == static_cast<std::size_t>(picture.height) &&
                   std::all_of(runs_.begin(), runs_.end(),
                               [&](const OpaqueRun& r) { return r.begin == 0 && r.end == picture.width; });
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
    if (plan.width == dest.width && plan.width == source.width && dest.stride == source.stride) {
        // Whole rows of equal layout: one block, as fast as the memory goes.
        std::memcpy(dest.Row(plan.destY), source.Row(plan.sourceY),
                    static_cast<std::size_t>(plan.height) * dest.stride * sizeof(std::uint16_t));
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    if (UseAvx2()) {
        CopyRectAvx2(dest, source, plan);
        return;
    }
#endif
    CopyRectPlain(dest, source, plan);
}

void CopyKeyedSelect(const PixelPlane& dest, const PixelPlane& source, std::uint16_t key,
                     const BlitPlan& plan) {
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
