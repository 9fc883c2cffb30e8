#pragma once
// Pixel rows between the display's RGB565 and the 32-bit true colour that
// desktop windows, textures and decoded bitmaps hold, with the conversions of
// pixel_format.h, and the scaling of a whole frame into a larger window.
// These run on every flip and every bitmap load, so they work a vector of
// pixels at a time (AVX2 where the processor has it).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pixels/frame.h"
#include "platform/pixels/rect.h"

namespace platform {

// The layouts a frame can be drawn into. The 32-bit ones put 0xFF in the top
// byte, so a format that reads it as alpha sees every pixel opaque.
enum class TargetLayout {
    Xrgb8888, // 0xAARRGGBB in a 32-bit word
    Xbgr8888, // 0xAABBGGRR in a 32-bit word
    Rgb565,
};

int BytesPerPixel(TargetLayout layout);

// `n` pixels; source and destination must not overlap.
void Rgb565ToTrueColourRow(std::uint32_t* to, const std::uint16_t* from, std::size_t n, TargetLayout layout);
void XrgbToRgb565Row(std::uint16_t* to, const std::uint32_t* from, std::size_t n);

// The largest rectangle of the source's aspect that fits the target, centred;
// its size is the source's times the same scale in both directions, rounded down.
Rect FitRect(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
             std::int32_t targetHeight);

// Draws whole frames into one place of a target, sharp and even: the frame
// is scaled by the largest whole number that fits with nearest pixels, and
// from there smoothly (bilinear) to the place's size, so every source pixel
// covers the same area and an edge is mixed over two target pixels at most.
// At a whole-number scale that is exactly nearest pixels. Set up once for a
// size and place (that allocates); drawing allocates nothing and touches
// nothing outside the place.
class FrameScaler {
  public:
    void Configure(std::int32_t sourceWidth, std::int32_t sourceHeight, const Rect& place,
                   TargetLayout layout);
    bool Configured() const { return sourceWidth_ > 0; }
    const Rect& Place() const { return place_; }

    // `stride` in pixels; `target` is the target's first row, `pitch` in bytes.
    void Draw(const std::uint16_t* pixels, std::int32_t stride, void* target, std::int32_t pitch);
    // The target rectangle that shows anything of source rows [top, bottom).
    Rect RowsShowing(std::int32_t top, std::int32_t bottom) const;
    // Draws only the target rows that show source rows [top, bottom) (those
    // of RowsShowing), into a target whose first row in memory is row
    // `targetTop`; it reads the source rows next to them as well. Returns the
    // target rectangle drawn.
    Rect DrawRows(const std::uint16_t* pixels, std::int32_t stride, std::int32_t top, std::int32_t bottom,
                  void* target, std::int32_t pitch, std::int32_t targetTop = 0);

    // Where one target column or row takes its colour from: source pixel
    // `first`, mixed with `weight`/64 of the one after it.
    struct Tap {
        std::int32_t first = 0;
        std::int32_t weight = 0;
    };

  private:
    // One source row scaled across into the layout `across_`, kept for the
    // target rows after it that show it too.
    const std::uint32_t* Across(const std::uint16_t* pixels, std::int32_t stride, std::int32_t sourceY);

    std::int32_t sourceWidth_ = 0;
    std::int32_t sourceHeight_ = 0;
    Rect place_;
    TargetLayout layout_ = TargetLayout::Xrgb8888;
    TargetLayout across_ = TargetLayout::Xrgb8888;
    bool smoothAcross_ = false;              // whether any column mixes two
    std::vector<Tap> columns_;               // of each place column
    std::vector<std::int32_t> nearest_;      // the source column of each place column, when none mixes
    std::vector<std::uint16_t> byteWeights_; // each column's pair of weights, once for each of its bytes
    std::vector<Tap> rows_;                  // of each place row
    std::vector<std::uint32_t> row_;         // one source row converted
    std::vector<std::uint32_t> scaled_[2];   // two source rows scaled across
    std::vector<std::uint32_t> mixed_;       // a mixed row on its way to a 16-bit target
    std::int32_t scaledRow_[2] = {-1, -1};
};

// Which rows of a frame differ from the frame before: on a desktop most of
// the picture stays the same from one frame to the next (the title screen all
// but its cursor), and rows that did not change need no conversion, no
// scaling and no copy to the screen. In play only the plane, the bombs and
// what they hit move; the city is drawn again each frame as it was.
class FrameChanges {
  public:
    // Rows [top, bottom); the pixels that changed in them all lie in columns [left, right).
    struct Band {
        std::int32_t top = 0;
        std::int32_t bottom = 0;
        std::int32_t left = 0;
        std::int32_t right = 0;
    };
    // Compares `pixels` with the frame remembered and remembers it; the
    // changed rows as bands in order. The first frame, a frame of another
    // size and the first after Forget have changed everywhere.
    std::span<const Band> Update(const std::uint16_t* pixels, std::int32_t width, std::int32_t height,
                                 std::int32_t stride);
    // The same for a presented frame: when it comes right after the frame
    // remembered and says which rows may differ, only those are compared.
    std::span<const Band> Update(const Frame& frame);
    void Forget() { valid_ = false; }

  private:
    std::span<const Band> Compare(const std::uint16_t* pixels, std::int32_t width, std::int32_t height,
                                  std::int32_t stride, const std::uint8_t* rowsMayDiffer);

    std::vector<std::uint16_t> last_;
    std::vector<Band> bands_;
    std::uint64_t lastSerial_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool valid_ = false;
};

} // namespace platform
