#pragma once
// The bitmap side of GDI that loading pictures into the display needs: bitmaps
// loaded from BMP files as device-independent bitmaps, memory contexts, the
// contexts of display surfaces, StretchBlt and single pixels. Colours cross
// between a bitmap and a 16-bit surface the way the display converts them.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pixels/blitter.h"
#include "platform/pixels/pixel_format.h"
#include "platform/services/window.h"

namespace platform {

// A device-independent bitmap: top-down rows of 0x00RRGGBB. A bitmap loaded
// from a file shares the decoded picture with every other bitmap of that
// file until something draws on it.
struct GdiBitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels; // its own, once it has any
    std::shared_ptr<const std::vector<std::uint32_t>> shared;
    int selectedInto = 0; // contexts it is selected into; it cannot be deleted meanwhile

    const std::uint32_t* Pixels() const { return shared ? shared->data() : pixels.data(); }
    std::uint32_t* DrawablePixels() {
        if (shared) {
            pixels = *shared;
            shared.reset();
        }
        return pixels.data();
    }
};
using BitmapHandle = GdiBitmap*;

// A drawing context: a memory context drawing on its selected bitmap, or the
// context of a display surface drawing on its 16-bit memory.
struct GdiContext {
    bool onSurface = false;
    BitmapHandle selected = nullptr; // memory context
    PixelPlane surface;              // surface context
};
using DeviceContext = GdiContext*;

// What GetObjectA tells about a bitmap.
struct BitmapRecord {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t widthBytes = 0;
    std::int32_t bitsPerPixel = 0;
};

inline constexpr std::uint32_t IMAGE_BITMAP = 0;
inline constexpr std::uint32_t LR_LOADFROMFILE = 0x0010;
inline constexpr std::uint32_t LR_CREATEDIBSECTION = 0x2000;
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// Finds `name` among the module's bitmap resources (the game has none), or with
// LR_LOADFROMFILE reads it as a BMP file. A width or height other than 0 scales
// the picture to that size. nullptr when there is no such picture.
BitmapHandle LoadImageA(InstanceHandle instance, const char* name, std::uint32_t type, std::int32_t width,
                        std::int32_t height, std::uint32_t flags);
// Fills `record`; returns its size in bytes, 0 for an unknown handle.
int GetObjectA(BitmapHandle bitmap, BitmapRecord* record);
// LoadImageA keeps the sprite pictures it decoded, to load a file that
// several sprites share only once; this lets them go.
void ForgetDecodedFiles();
// Picture files are refused once all of them together would decode to more
// than 24 M pixels (each file counted at its last size); this forgets them all.
void ForgetPictureSizes();
bool DeleteObject(BitmapHandle bitmap);

// A memory context (`like` is ignored: every context draws 32-bit colour).
DeviceContext CreateCompatibleDC(DeviceContext like);
// Returns the bitmap selected before, nullptr on failure.
BitmapHandle SelectObject(DeviceContext context, BitmapHandle bitmap);
bool DeleteDC(DeviceContext context);

// SRCCOPY only; the source is sampled at the nearest pixel when the sizes differ.
bool StretchBlt(DeviceContext dest, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                DeviceContext source, std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::uint32_t rop);

// CLR_INVALID outside the context's picture.
ColorRef GetPixel(DeviceContext context, std::int32_t x, std::int32_t y);
// Returns the colour the pixel really got, CLR_INVALID when nothing was set.
ColorRef SetPixel(DeviceContext context, std::int32_t x, std::int32_t y, ColorRef color);

// For the display surfaces: a context over their memory, and its end.
DeviceContext CreateSurfaceContext(const PixelPlane& surface);
void DestroySurfaceContext(DeviceContext context);

// Bitmaps and contexts alive now, for tests that look for leaks.
int LiveGdiObjects();

} // namespace platform
