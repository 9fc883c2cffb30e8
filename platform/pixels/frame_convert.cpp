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
    columns_.resize(static_cast<std::size_t>(width));
    for (std::int32_t x = 0; x < width; ++x) {
        columns_[static_cast<std::size_t>(x)] =
            static_cast<std::int32_t>((2 * static_cast<std::int64_t>(x) + 1) * sourceWidth / (2 * width));
    }
    // A source row no place row shows (when shrinking) starts where the next one does.
    firstRow_.assign(static_cast<std::size_t>(sourceHeight) + 1, height);
    for (std::int32_t y = height - 1; y >= 0; --y) {
        const auto sourceY =
            static_cast<std::size_t>((2 * static_cast<std::int64_t>(y) + 1) * sourceHeight / (2 * height));
        firstRow_[sourceY] = y;
    }
    for (std::int32_t s = sourceHeight - 1; s >= 0; --s) {
        firstRow_[static_cast<std::size_t>(s)] =
            std::min(firstRow_[static_cast<std::size_t>(s)], firstRow_[static_cast<std::size_t>(s) + 1]);
    }
    row_.resize(static_cast<std::size_t>(sourceWidth));
}

void FrameScaler::Draw(const std::uint16_t* pixels, std::int32_t stride, void* target, std::int32_t pitch) {
    DrawRows(pixels, stride, 0, sourceHeight_, target, pitch);
}

Rect FrameScaler::DrawRows(const std::uint16_t* pixels, std::int32_t stride, std::int32_t top,
                           std::int32_t bottom, void* target, std::int32_t pitch, std::int32_t targetTop) {
    top = std::max(top, 0);
    bottom = std::min(bottom, sourceHeight_);
    if (!Configured() || pixels == nullptr || target == nullptr || top >= bottom) {
        return Rect{};
    }
    const std::int32_t width = place_.right - place_.left;
    const std::int32_t height = place_.bottom - place_.top;
    const std::size_t bytes = static_cast<std::size_t>(width) * BytesPerPixel(layout_);
    const bool sameWidth = width == sourceWidth_;
    const std::int32_t first = firstRow_[static_cast<std::size_t>(top)];
    const std::int32_t end = firstRow_[static_cast<std::size_t>(bottom)];
    unsigned char* origin = static_cast<unsigned char*>(target) +
                            static_cast<std::ptrdiff_t>(place_.top - targetTop) * pitch +
                            static_cast<std::ptrdiff_t>(place_.left) * BytesPerPixel(layout_);
    std::int32_t previous = -1;
    for (std::int32_t y = first; y < end; ++y) {
        unsigned char* row = origin + static_cast<std::ptrdiff_t>(y) * pitch;
        const auto sourceY =
            static_cast<std::int32_t>((2 * static_cast<std::int64_t>(y) + 1) * sourceHeight_ / (2 * height));
        if (sourceY == previous) {
            // A row repeated by the scaling is the row above once more.
            std::memcpy(row, row - pitch, bytes);
            continue;
        }
        previous = sourceY;
        const std::uint16_t* from = pixels + static_cast<std::ptrdiff_t>(sourceY) * stride;
        if (layout_ == TargetLayout::Rgb565) {
            auto* to = reinterpret_cast<std::uint16_t*>(row);
            if (sameWidth) {
                std::memcpy(to, from, bytes);
            } else {
                for (std::int32_t x = 0; x < width; ++x) {
                    to[x] = from[columns_[static_cast<std::size_t>(x)]];
                }
            }
        } else if (sameWidth) {
            Rgb565ToTrueColourRow(reinterpret_cast<std::uint32_t*>(row), from,
                                  static_cast<std::size_t>(width), layout_);
        } else {
            Rgb565ToTrueColourRow(row_.data(), from, row_.size(), layout_);
            Gather(reinterpret_cast<std::uint32_t*>(row), row_.data(), columns_.data(),
                   static_cast<std::size_t>(width));
        }
    }
    return Rect{place_.left, place_.top + first, place_.right, place_.top + end};
}

// Changed rows this close together are sent as one band: a band costs a
// request to the screen, a few unchanged rows cost less.
constexpr std::int32_t kBandGap = 8;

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
        bands_.push_back(Band{0, height});
        return bands_;
    }
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint16_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint16_t* kept = last_.data() + static_cast<std::size_t>(y) * width;
        if ((rowsMayDiffer != nullptr && rowsMayDiffer[y] == 0) || std::memcmp(row, kept, bytes) == 0) {
            continue;
        }
        std::memcpy(kept, row, bytes);
        if (!bands_.empty() && y - bands_.back().bottom <= kBandGap) {
            bands_.back().bottom = y + 1;
        } else {
            bands_.push_back(Band{y, y + 1});
        }
    }
    return bands_;
}

} // namespace platform
