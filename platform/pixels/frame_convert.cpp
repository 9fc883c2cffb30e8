#include "platform/pixels/frame_convert.h"

#include <algorithm>
#include <cstring>

#include "platform/pixels/blitter.h"
#include "platform/pixels/pixel_format.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

// Eight pixels a step as SSE2 registers, sixteen as AVX2 registers (the
// compiler's generic vectors take the width of the function they are inlined into).
typedef std::uint16_t U16x8 __attribute__((vector_size(16)));
typedef std::uint32_t U32x8 __attribute__((vector_size(32)));
typedef std::uint16_t U16x16 __attribute__((vector_size(32)));
typedef std::uint32_t U32x16 __attribute__((vector_size(64)));

constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint32_t ExpandOne(std::uint16_t p, TargetLayout layout) {
    return kOpaque | (layout == TargetLayout::Xbgr8888 ? Rgb565ToColorRef(p) : Rgb565ToXrgb(p));
}

// The generic form, for processors without the x86 paths below.
template <class V16, class V32, bool Bgr>
[[gnu::always_inline]] inline void ExpandRowWith(std::uint32_t* to, const std::uint16_t* from,
                                                 std::size_t n) {
    constexpr std::size_t k = sizeof(V16) / sizeof(std::uint16_t);
    constexpr TargetLayout layout = Bgr ? TargetLayout::Xbgr8888 : TargetLayout::Xrgb8888;
    std::size_t i = 0;
    for (; i + k <= n; i += k) {
        V16 narrow;
        std::memcpy(&narrow, from + i, sizeof narrow);
        const V32 p = __builtin_convertvector(narrow, V32);
        V32 r = (p >> 11) & 0x1Fu;
        V32 g = (p >> 5) & 0x3Fu;
        V32 b = p & 0x1Fu;
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        V32 out;
        if constexpr (Bgr) {
            out = kOpaque | (b << 16) | (g << 8) | r;
        } else {
            out = kOpaque | (r << 16) | (g << 8) | b;
        }
        std::memcpy(to + i, &out, sizeof out);
    }
    for (; i < n; ++i) {
        to[i] = ExpandOne(from[i], layout);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels in 16-bit lanes. Each channel is widened to 8 bits by one
// multiply: with the channel's n bits at the top of a lane, the high half of
// the product with 2^(8-n) + 2^(8-2n) is those bits followed by their top bits
// again. The low halves (green over blue, or over red) and the high halves
// (0xFF over the third channel) are then interleaved into 32-bit pixels.
template <bool Bgr>
[[gnu::always_inline]] inline void ExpandEight(__m128i p, __m128i* lowPixels, __m128i* highPixels) {
    const __m128i r8 =
        _mm_mulhi_epu16(_mm_and_si128(p, _mm_set1_epi16(static_cast<short>(0xF800))), _mm_set1_epi16(0x0108));
    const __m128i g8 = _mm_mulhi_epu16(_mm_and_si128(p, _mm_set1_epi16(0x07E0)), _mm_set1_epi16(0x2080));
    const __m128i b8 = _mm_mulhi_epu16(_mm_slli_epi16(p, 11), _mm_set1_epi16(0x0108));
    const __m128i low = _mm_or_si128(_mm_slli_epi16(g8, 8), Bgr ? r8 : b8);
    const __m128i high = _mm_or_si128(_mm_set1_epi16(static_cast<short>(0xFF00)), Bgr ? b8 : r8);
    *lowPixels = _mm_unpacklo_epi16(low, high);
    *highPixels = _mm_unpackhi_epi16(low, high);
}

template <bool Bgr> void ExpandRowSse2(std::uint32_t* to, const std::uint16_t* from, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i a;
        __m128i b;
        ExpandEight<Bgr>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)), &a, &b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 4), b);
    }
    for (; i < n; ++i) {
        to[i] = ExpandOne(from[i], Bgr ? TargetLayout::Xbgr8888 : TargetLayout::Xrgb8888);
    }
}

// The same, sixteen pixels a step.
template <bool Bgr>
__attribute__((target("avx2"))) void ExpandRowAvx2(std::uint32_t* to, const std::uint16_t* from,
                                                   std::size_t n) {
    const __m256i redMask = _mm256_set1_epi16(static_cast<short>(0xF800));
    const __m256i greenMask = _mm256_set1_epi16(0x07E0);
    const __m256i fiveBits = _mm256_set1_epi16(0x0108);
    const __m256i sixBits = _mm256_set1_epi16(0x2080);
    const __m256i opaque = _mm256_set1_epi16(static_cast<short>(0xFF00));
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // Quarters 0 2 1 3, so that the unpacking within each half yields pixels in order.
        const __m256i p =
            _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)), 0xD8);
        const __m256i r8 = _mm256_mulhi_epu16(_mm256_and_si256(p, redMask), fiveBits);
        const __m256i g8 = _mm256_mulhi_epu16(_mm256_and_si256(p, greenMask), sixBits);
        const __m256i b8 = _mm256_mulhi_epu16(_mm256_slli_epi16(p, 11), fiveBits);
        const __m256i low = _mm256_or_si256(_mm256_slli_epi16(g8, 8), Bgr ? r8 : b8);
        const __m256i high = _mm256_or_si256(opaque, Bgr ? b8 : r8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_unpacklo_epi16(low, high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 8), _mm256_unpackhi_epi16(low, high));
    }
    ExpandRowSse2<Bgr>(to + i, from + i, n - i);
}
#endif

template <class V16, class V32>
[[gnu::always_inline]] inline void NarrowRowWith(std::uint16_t* to, const std::uint32_t* from,
                                                 std::size_t n) {
    constexpr std::size_t k = sizeof(V16) / sizeof(std::uint16_t);
    std::size_t i = 0;
    for (; i + k <= n; i += k) {
        V32 p;
        std::memcpy(&p, from + i, sizeof p);
        const V32 wide = (((p >> 19) & 0x1Fu) << 11) | (((p >> 10) & 0x3Fu) << 5) | ((p >> 3) & 0x1Fu);
        const V16 out = __builtin_convertvector(wide, V16);
        std::memcpy(to + i, &out, sizeof out);
    }
    for (; i < n; ++i) {
        to[i] = XrgbToRgb565(from[i]);
    }
}

void ExpandRowPlain(std::uint32_t* to, const std::uint16_t* from, std::size_t n, TargetLayout layout) {
#if defined(__x86_64__) || defined(__i386__)
    if (layout == TargetLayout::Xbgr8888) {
        ExpandRowSse2<true>(to, from, n);
    } else {
        ExpandRowSse2<false>(to, from, n);
    }
#else
    if (layout == TargetLayout::Xbgr8888) {
        ExpandRowWith<U16x8, U32x8, true>(to, from, n);
    } else {
        ExpandRowWith<U16x8, U32x8, false>(to, from, n);
    }
#endif
}

void NarrowRowPlain(std::uint16_t* to, const std::uint32_t* from, std::size_t n) {
    NarrowRowWith<U16x8, U32x8>(to, from, n);
}

void GatherPlain(std::uint32_t* to, const std::uint32_t* from, const std::int32_t* columns, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        to[i] = from[columns[i]];
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void NarrowRowAvx2(std::uint16_t* to, const std::uint32_t* from,
                                                   std::size_t n) {
    NarrowRowWith<U16x16, U32x16>(to, from, n);
}

__attribute__((target("avx2"))) void GatherAvx2(std::uint32_t* to, const std::uint32_t* from,
                                                const std::int32_t* columns, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i));
        const __m256i pixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(from), index, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), pixels);
    }
    GatherPlain(to + i, from, columns + i, n - i);
}
#endif

void Gather(std::uint32_t* to, const std::uint32_t* from, const std::int32_t* columns, std::size_t n) {
#if defined(__x86_64__) || defined(__i386__)
    if (WideMovesInUse()) {
        GatherAvx2(to, from, columns, n);
        return;
    }
#endif
    GatherPlain(to, from, columns, n);
}

} // namespace

int BytesPerPixel(TargetLayout layout) {
    return layout == TargetLayout::Rgb565 ? 2 : 4;
}

void Rgb565ToTrueColourRow(std::uint32_t* to, const std::uint16_t* from, std::size_t n, TargetLayout layout) {
#if defined(__x86_64__) || defined(__i386__)
    if (WideMovesInUse()) {
        if (layout == TargetLayout::Xbgr8888) {
            ExpandRowAvx2<true>(to, from, n);
        } else {
            ExpandRowAvx2<false>(to, from, n);
        }
        return;
    }
#endif
    ExpandRowPlain(to, from, n, layout);
}

void XrgbToRgb565Row(std::uint16_t* to, const std::uint32_t* from, std::size_t n) {
#if defined(__x86_64__) || defined(__i386__)
    if (WideMovesInUse()) {
        NarrowRowAvx2(to, from, n);
        return;
    }
#endif
    NarrowRowPlain(to, from, n);
}

Rect FitRect(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
             std::int32_t targetHeight) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) {
        return Rect{};
    }
    std::int64_t w = targetWidth;
    std::int64_t h = targetHeight;
    if (static_cast<std::int64_t>(targetWidth) * sourceHeight <=
        static_cast<std::int64_t>(targetHeight) * sourceWidth) {
        h = w * sourceHeight / sourceWidth;
    } else {
        w = h * sourceWidth / sourceHeight;
    }
    const auto left = static_cast<std::int32_t>((targetWidth - w) / 2);
    const auto top = static_cast<std::int32_t>((targetHeight - h) / 2);
    return Rect{left, top, left + static_cast<std::int32_t>(w), top + static_cast<std::int32_t>(h)};
}

namespace {

// A mix's weights: 0 to 64 of 64, so a pair of them fits two signed bytes.
constexpr std::uint32_t kWhole = 64;

// The taps of `count` target pixels over `source` pixels first scaled by
// `whole` with nearest pixels: each target pixel's centre, placed in the
// whole-number picture, mixes the two pixels whose centres lie around it.
// Both are the same source pixel inside a block, so only the target pixels
// that straddle a block's edge mix.
void PlaceTaps(std::vector<FrameScaler::Tap>& taps, std::int32_t source, std::int32_t count,
               std::int32_t whole) {
    taps.resize(static_cast<std::size_t>(count));
    const std::int64_t scaled = static_cast<std::int64_t>(source) * whole;
    for (std::int32_t i = 0; i < count; ++i) {
        // The centre at (2i + 1) / 2 target pixels is at num / (2 count) scaled pixel centres.
        const std::int64_t num = (2 * static_cast<std::int64_t>(i) + 1) * scaled - count;
        std::int64_t at = num >= 0 ? num / (2 * count) : -1;
        std::int64_t weight = (num - at * 2 * count) * kWhole / (2 * count);
        if (at < 0 || at >= scaled - 1) {
            at = std::clamp<std::int64_t>(at, 0, scaled - 1);
            weight = 0;
        }
        std::int64_t first = at / whole;
        if ((at + 1) / whole == first) {
            weight = 0;
        } else if (weight == kWhole) {
            first += 1;
            weight = 0;
        }
        taps[static_cast<std::size_t>(i)] =
            FrameScaler::Tap{static_cast<std::int32_t>(first), static_cast<std::int32_t>(weight)};
    }
}

// `a` with `weight`/64 of `b`, each byte on its own, rounded.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = kWhole - weight;
    const std::uint32_t rb = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00200020u) >> 6;
    const std::uint32_t ag =
        ((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + 0x00200020u;
    return (rb & 0x00FF00FFu) | ((ag << 2) & 0xFF00FF00u);
}

// The weight pair of one byte as the wide path reads it: what `a` keeps, then what `b` gives.
std::uint16_t WeightPair(std::uint32_t weight) {
    return static_cast<std::uint16_t>((kWhole - weight) | (weight << 8));
}

// Two rows mixed with one weight, a target row between two source rows.
void MixRowsPlain(std::uint32_t* to, const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight,
                  std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        to[i] = Mix(a[i], b[i], weight);
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void MixRowsAvx2(std::uint32_t* to, const std::uint32_t* a,
                                                 const std::uint32_t* b, std::uint32_t weight,
                                                 std::size_t n) {
    const __m256i pair = _mm256_set1_epi16(static_cast<short>(WeightPair(weight)));
    const __m256i half = _mm256_set1_epi16(32);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        // Each byte of `a` beside its byte of `b`, times the pair of weights, summed.
        const __m256i low = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), pair);
        const __m256i high = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), pair);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(low, half), 6),
                                                _mm256_srli_epi16(_mm256_add_epi16(high, half), 6)));
    }
    MixRowsPlain(to + i, a + i, b + i, weight, n - i);
}
#endif

void MixRows(std::uint32_t* to, const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight,
             std::size_t n) {
#if defined(__x86_64__) || defined(__i386__)
    if (WideMovesInUse()) {
        MixRowsAvx2(to, a, b, weight, n);
        return;
    }
#endif
    MixRowsPlain(to, a, b, weight, n);
}

// Each target pixel of a row: source pixel `first[i]` mixed with the one
// after it by its `pairs`.
void MixAcrossPlain(std::uint32_t* to, const std::uint32_t* row, const std::int32_t* first,
                    const std::uint16_t* pairs, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t* at = row + first[i];
        to[i] = Mix(at[0], at[1], pairs[4 * i] >> 8);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Both taps of a pixel come in one 8-byte load, shuffled so that each byte
// of the first sits beside its byte of the second.
__attribute__((target("avx2"))) inline __m256i MixFour(const std::uint32_t* row, const std::int32_t* first,
                                                       const std::uint16_t* pairs) {
    const auto taps = [row](std::int32_t at) {
        std::int64_t both;
        std::memcpy(&both, row + at, sizeof both);
        return both;
    };
    const __m256i side = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2,
                                          6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i pairsOfTaps = _mm256_shuffle_epi8(
        _mm256_setr_epi64x(taps(first[0]), taps(first[1]), taps(first[2]), taps(first[3])), side);
    const __m256i sums =
        _mm256_maddubs_epi16(pairsOfTaps, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs)));
    return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(32)), 6);
}

__attribute__((target("avx2"))) void MixAcrossAvx2(std::uint32_t* to, const std::uint32_t* row,
                                                   const std::int32_t* first, const std::uint16_t* pairs,
                                                   std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i low = MixFour(row, first + i, pairs + 4 * i);
        const __m256i high = MixFour(row, first + i + 4, pairs + 4 * i + 16);
        // Packing works within each half: back into the pixels' order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
    }
    MixAcrossPlain(to + i, row, first + i, pairs + 4 * i, n - i);
}
#endif

void MixAcross(std::uint32_t* to, const std::uint32_t* row, const std::int32_t* first,
               const std::uint16_t* pairs, std::size_t n) {
#if defined(__x86_64__) || defined(__i386__)
    if (WideMovesInUse()) {
        MixAcrossAvx2(to, row, first, pairs, n);
        return;
    }
#endif
    MixAcrossPlain(to, row, first, pairs, n);
}

// The source pixel rows a place row needs end at this one.
std::int32_t LastRowUsed(const FrameScaler::Tap& t) {
    return t.first + (t.weight != 0 ? 1 : 0);
}

} // namespace

void FrameScaler::Configure(std::int32_t sourceWidth, std::int32_t sourceHeight, const Rect& place,
                            TargetLayout layout) {
    const std::int32_t width = place.right - place.left;
    const std::int32_t height = place.bottom - place.top;
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) {
        *this = FrameScaler{};
        return;
    }
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    place_ = place;
    layout_ = layout;
    across_ = layout == TargetLayout::Rgb565 ? TargetLayout::Xrgb8888 : layout;
    const std::int32_t whole = std::max(1, std::min(width / sourceWidth, height / sourceHeight));
    PlaceTaps(columns_, sourceWidth, width, whole);
    PlaceTaps(rows_, sourceHeight, height, whole);
    smoothAcross_ = std::any_of(columns_.begin(), columns_.end(), [](const Tap& t) { return t.weight != 0; });
    nearest_.resize(columns_.size());
    std::transform(columns_.begin(), columns_.end(), nearest_.begin(), [](const Tap& t) { return t.first; });
    byteWeights_.resize(4 * columns_.size());
    for (std::size_t x = 0; x < columns_.size(); ++x) {
        std::fill_n(byteWeights_.begin() + static_cast<std::ptrdiff_t>(4 * x), 4,
                    WeightPair(static_cast<std::uint32_t>(columns_[x].weight)));
    }
    // One pixel more, which a last column's second tap reads with no weight.
    row_.assign(static_cast<std::size_t>(sourceWidth) + 1, 0);
    for (auto& scaled : scaled_) {
        scaled.resize(static_cast<std::size_t>(width));
    }
    mixed_.resize(layout == TargetLayout::Rgb565 ? static_cast<std::size_t>(width) : 0);
}

void FrameScaler::Draw(const std::uint16_t* pixels, std::int32_t stride, void* target, std::int32_t pitch) {
    DrawRows(pixels, stride, 0, sourceHeight_, target, pitch);
}

Rect FrameScaler::RowsShowing(std::int32_t top, std::int32_t bottom) const {
    top = std::max(top, 0);
    bottom = std::min(bottom, sourceHeight_);
    if (!Configured() || top >= bottom) {
        return Rect{};
    }
    // Both ends of every row's taps climb with the row.
    const auto first = std::partition_point(rows_.begin(), rows_.end(),
                                            [top](const Tap& t) { return LastRowUsed(t) < top; });
    const auto end =
        std::partition_point(first, rows_.end(), [bottom](const Tap& t) { return t.first < bottom; });
    if (first == end) {
        return Rect{};
    }
    return Rect{place_.left, place_.top + static_cast<std::int32_t>(first - rows_.begin()), place_.right,
                place_.top + static_cast<std::int32_t>(end - rows_.begin())};
}

const std::uint32_t* FrameScaler::Across(const std::uint16_t* pixels, std::int32_t stride,
                                         std::int32_t sourceY) {
    for (int i = 0; i < 2; ++i) {
        if (scaledRow_[i] == sourceY) {
            return scaled_[i].data();
        }
    }
    // The rows are asked for in order: the older of the two kept is not needed again.
    const int slot = scaledRow_[0] < scaledRow_[1] ? 0 : 1;
    scaledRow_[slot] = sourceY;
    std::uint32_t* to = scaled_[slot].data();
    const std::uint16_t* from = pixels + static_cast<std::ptrdiff_t>(sourceY) * stride;
    const std::size_t width = scaled_[slot].size();
    if (static_cast<std::int32_t>(width) == sourceWidth_ && !smoothAcross_) {
        Rgb565ToTrueColourRow(to, from, width, across_);
        return to;
    }
    Rgb565ToTrueColourRow(row_.data(), from, static_cast<std::size_t>(sourceWidth_), across_);
    if (!smoothAcross_) {
        Gather(to, row_.data(), nearest_.data(), width);
        return to;
    }
    MixAcross(to, row_.data(), nearest_.data(), byteWeights_.data(), width);
    return to;
}

Rect FrameScaler::DrawRows(const std::uint16_t* pixels, std::int32_t stride, std::int32_t top,
                           std::int32_t bottom, void* target, std::int32_t pitch, std::int32_t targetTop) {
    const Rect drawn = RowsShowing(top, bottom);
    if (pixels == nullptr || target == nullptr || drawn.bottom <= drawn.top) {
        return Rect{};
    }
    const std::int32_t width = place_.right - place_.left;
    const std::size_t bytes = static_cast<std::size_t>(width) * BytesPerPixel(layout_);
    unsigned char* origin = static_cast<unsigned char*>(target) +
                            static_cast<std::ptrdiff_t>(place_.top - targetTop) * pitch +
                            static_cast<std::ptrdiff_t>(place_.left) * BytesPerPixel(layout_);
    // The frame may have changed since the last draw: no scaled row is kept from it.
    scaledRow_[0] = scaledRow_[1] = -1;
    const Tap* previous = nullptr;
    for (std::int32_t y = drawn.top - place_.top; y < drawn.bottom - place_.top; ++y) {
        unsigned char* row = origin + static_cast<std::ptrdiff_t>(y) * pitch;
        const Tap& t = rows_[static_cast<std::size_t>(y)];
        if (previous != nullptr && previous->first == t.first && previous->weight == t.weight) {
            // A row repeated by the scaling is the row above once more.
            std::memcpy(row, row - pitch, bytes);
            continue;
        }
        previous = &t;
        const std::uint16_t* from = pixels + static_cast<std::ptrdiff_t>(t.first) * stride;
        if (layout_ == TargetLayout::Rgb565 && !smoothAcross_ && t.weight == 0) {
            auto* to = reinterpret_cast<std::uint16_t*>(row);
            if (width == sourceWidth_) {
                std::memcpy(to, from, bytes);
            } else {
                for (std::int32_t x = 0; x < width; ++x) {
                    to[x] = from[nearest_[static_cast<std::size_t>(x)]];
                }
            }
            continue;
        }
        if (!smoothAcross_ && t.weight == 0) {
            // Nearest pixels only: converted straight into the target.
            auto* to = reinterpret_cast<std::uint32_t*>(row);
            if (width == sourceWidth_) {
                Rgb565ToTrueColourRow(to, from, static_cast<std::size_t>(width), layout_);
            } else {
                Rgb565ToTrueColourRow(row_.data(), from, static_cast<std::size_t>(sourceWidth_), layout_);
                Gather(to, row_.data(), nearest_.data(), static_cast<std::size_t>(width));
            }
            continue;
        }
        const std::uint32_t* a = Across(pixels, stride, t.first);
        auto* out = layout_ == TargetLayout::Rgb565 ? mixed_.data() : reinterpret_cast<std::uint32_t*>(row);
        if (t.weight == 0) {
            std::memcpy(out, a, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
        } else {
            const std::uint32_t* b = Across(pixels, stride, t.first + 1);
            MixRows(out, a, b, static_cast<std::uint32_t>(t.weight), static_cast<std::size_t>(width));
        }
        if (layout_ == TargetLayout::Rgb565) {
            XrgbToRgb565Row(reinterpret_cast<std::uint16_t*>(row), out, static_cast<std::size_t>(width));
        }
    }
    return drawn;
}

namespace {

// Changed rows this close together are sent as one band: a band costs a
// request to the screen, a few unchanged rows cost less.
constexpr std::int32_t kBandGap = 8;

// Thirty-two pixels a step, one test a step: the rows compared are mostly equal.
constexpr std::size_t kStep = 32;

bool StepDiffers(const std::uint16_t* a, const std::uint16_t* b) {
    std::uint64_t x[kStep / 4];
    std::uint64_t y[kStep / 4];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    std::uint64_t differ = 0;
    for (std::size_t k = 0; k < kStep / 4; ++k) {
        differ |= x[k] ^ y[k];
    }
    return differ != 0;
}

// The first pixel where the rows differ, or n.
std::size_t FirstDifference(const std::uint16_t* a, const std::uint16_t* b, std::size_t n) {
#if !defined(__wasm__)
    // The C library's memcmp is vectorised here, and faster on equal rows;
    // WebAssembly's compares a word at a time, five times slower than the steps.
    if (std::memcmp(a, b, n * sizeof(std::uint16_t)) == 0) {
        return n;
    }
#endif
    std::size_t i = 0;
    while (i + kStep <= n && !StepDiffers(a + i, b + i)) {
        i += kStep;
    }
    while (i < n && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// One past the last pixel where the rows differ, at least `from` (which is
// where they differ first).
std::size_t LastDifference(const std::uint16_t* a, const std::uint16_t* b, std::size_t from, std::size_t n) {
    std::size_t end = n;
    while (end >= from + kStep && !StepDiffers(a + end - kStep, b + end - kStep)) {
        end -= kStep;
    }
    while (end > from + 1 && a[end - 1] == b[end - 1]) {
        --end;
    }
    return end;
}

} // namespace

std::span<const FrameChanges::Band> FrameChanges::Update(const std::uint16_t* pixels, std::int32_t width,
                                                         std::int32_t height, std::int32_t stride) {
    lastSerial_ = 0;
    return Compare(pixels, width, height, stride, nullptr);
}

std::span<const FrameChanges::Band> FrameChanges::Update(const Frame& frame) {
    const bool follows = lastSerial_ != 0 && frame.serial == lastSerial_ + 1;
    lastSerial_ = frame.serial;
    return Compare(frame.pixels, frame.width, frame.height, frame.stride,
                   follows ? frame.rowsMayDiffer : nullptr);
}

std::span<const FrameChanges::Band> FrameChanges::Compare(const std::uint16_t* pixels, std::int32_t width,
                                                          std::int32_t height, std::int32_t stride,
                                                          const std::uint8_t* rowsMayDiffer) {
    bands_.clear();
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return bands_;
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * sizeof(std::uint16_t);
    if (!valid_ || width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        last_.resize(static_cast<std::size_t>(width) * height);
        bands_.reserve(static_cast<std::size_t>(height));
        for (std::int32_t y = 0; y < height; ++y) {
            std::memcpy(last_.data() + static_cast<std::size_t>(y) * width,
                        pixels + static_cast<std::ptrdiff_t>(y) * stride, bytes);
        }
        valid_ = true;
        bands_.push_back(Band{0, height, 0, width});
        return bands_;
    }
    const auto n = static_cast<std::size_t>(width);
    for (std::int32_t y = 0; y < height; ++y) {
        if (rowsMayDiffer != nullptr && rowsMayDiffer[y] == 0) {
            continue;
        }
        const std::uint16_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint16_t* kept = last_.data() + static_cast<std::size_t>(y) * n;
        const std::size_t first = FirstDifference(row, kept, n);
        if (first == n) {
            continue;
        }
        const std::size_t last = LastDifference(row, kept, first, n);
        std::memcpy(kept + first, row + first, (last - first) * sizeof(std::uint16_t));
        const auto left = static_cast<std::int32_t>(first);
        const auto right = static_cast<std::int32_t>(last);
        if (!bands_.empty() && y - bands_.back().bottom <= kBandGap) {
            Band& band = bands_.back();
            band.bottom = y + 1;
            band.left = std::min(band.left, left);
            band.right = std::max(band.right, right);
        } else {
            bands_.push_back(Band{y, y + 1, left, right});
        }
    }
    return bands_;
}

} // namespace platform
