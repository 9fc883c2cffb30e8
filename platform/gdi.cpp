/*
 * Provides the few GDI calls needed to load bitmaps, select them into contexts and copy or read
 * pixels. Handles are plain pointers to objects owned by the lists in Objects(), apart from one
 * stock bitmap that lives for the whole program. A context works either on its selected 32-bit
 * bitmap or on the 16-bit plane of a surface, and ReadPixel and WritePixel hide the difference
 * behind ColorRef. `selectedInto` counts the contexts holding a bitmap, so one still in use is not
 * deleted.
 */
#include "platform/gdi.h"

#include <algorithm>

#include "platform/bmp_decoder.h"
#include "platform/fault.h"

namespace platform {

namespace {

// Every live bitmap and context; a handle not found here is refused.
struct GdiObjects {
    std::vector<std::unique_ptr<GdiBitmap>> bitmaps;
    std::vector<std::unique_ptr<GdiContext>> contexts;
};

GdiObjects& Objects() {
    static GdiObjects objects;
    return objects;
}

// What a new memory context holds before anything is selected: one black pixel.
GdiBitmap& StockBitmap() {
    static GdiBitmap stock{1, 1, std::vector<std::uint32_t>(1, 0), 0};
    return stock;
}

bool Known(BitmapHandle bitmap) {
    // The stock bitmap is in no list, so it is recognised by its address.
    if (bitmap == &StockBitmap()) {
        return true;
    }
    const auto& list = Objects().bitmaps;
    // Only addresses are compared, so a handle already deleted is not followed during the search.
    return std::any_of(list.begin(), list.end(), [bitmap](const auto& b) { return b.get() == bitmap; });
}

bool Known(DeviceContext context) {
    const auto& list = Objects().contexts;
    return std::any_of(list.begin(), list.end(), [context](const auto& c) { return c.get() == context; });
}

BitmapHandle Adopt(std::unique_ptr<GdiBitmap> bitmap) {
    Objects().bitmaps.push_back(std::move(bitmap));
    // The handle is the address of the heap object, not of the list entry, so it stays valid when
    // the vector grows.
    return Objects().bitmaps.back().get();
}

DeviceContext AdoptContext(std::unique_ptr<GdiContext> context) {
    Objects().contexts.push_back(std::move(context));
    return Objects().contexts.back().get();
}

void ForgetContext(DeviceContext context) {
    auto& list = Objects().contexts;
    std::erase_if(list, [context](const auto& c) { return c.get() == context; });
}

std::int32_t ContextWidth(const GdiContext& c) {
    // A surface context has nothing selected by this code, so `onSurface` must be tested before
    // `selected` is followed.
    return c.onSurface ? c.surface.width : c.selected->width;
}
std::int32_t ContextHeight(const GdiContext& c) {
    return c.onSurface ? c.surface.height : c.selected->height;
}

// Neither this nor WritePixel checks bounds: GetPixel and SetPixel ask Inside first, and
// StretchBlt clips.
ColorRef ReadPixel(const GdiContext& c, std::int32_t x, std::int32_t y) {
    if (c.onSurface) {
        return Rgb565ToColorRef(c.surface.Row(y)[x]);
    }
    return XrgbToColorRef(c.selected->pixels[static_cast<std::size_t>(y) * c.selected->width + x]);
}

void WritePixel(GdiContext& c, std::int32_t x, std::int32_t y, ColorRef color) {
    if (c.onSurface) {
        c.surface.Row(y)[x] = ColorRefToRgb565(color);
    } else {
        c.selected->pixels[static_cast<std::size_t>(y) * c.selected->width + x] = ColorRefToXrgb(color);
    }
}

bool Inside(const GdiContext& c, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < ContextWidth(c) && y < ContextHeight(c);
}

std::unique_ptr<GdiBitmap> Scaled(const DecodedBitmap& picture, std::int32_t width, std::int32_t height) {
    auto bitmap = std::make_unique<GdiBitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::int32_t y = 0; y < height; ++y) {
        // Takes the nearest source row, rounding down: from 100 rows to 50, row 10 reads row 20.
        // As y is below `height`, the result stays below the picture's height.
        const std::int64_t sy = static_cast<std::int64_t>(y) * picture.height / height;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int64_t sx = static_cast<std::int64_t>(x) * picture.width / width;
            bitmap->pixels[static_cast<std::size_t>(y) * width + x] =
                picture.pixels[static_cast<std::size_t>(sy * picture.width + sx)];
        }
    }
    return bitmap;
}

// Large enough for any picture the game has, small enough that width x height stays sane.
constexpr std::int32_t kMaxScaledSide = 16384;

} // namespace

BitmapHandle LoadImageA(InstanceHandle instance, const char* name, std::uint32_t type, std::int32_t width,
                        std::int32_t height, std::uint32_t flags) {
    // Asked before the arguments are looked at, so a call with bad arguments still counts towards
    // the nth one. The other calls here that can be made to fail keep the same order.
    if (InjectedFailure("LoadImageA", E_FAIL)) {
        return nullptr;
    }
    if (name == nullptr || type != IMAGE_BITMAP || width < 0 || height < 0 || width > kMaxScaledSide ||
        height > kMaxScaledSide) {
        return nullptr;
    }
    if ((flags & LR_LOADFROMFILE) == 0) {
        // The program carries no bitmap resources.
        (void)instance;
        return nullptr;
    }
    std::optional<DecodedBitmap> picture = LoadBmpFile(name);
    // Both paths below index by width and height, so the pixel count has to match them exactly.
    if (!picture || picture->width <= 0 || picture->height <= 0 ||
        picture->pixels.size() != static_cast<std::size_t>(picture->width) * picture->height) {
        return nullptr;
    }
    // A zero side keeps the picture's own size on that side only: an 80 x 40 picture asked for as
    // 40 x 0 becomes 40 x 40.
    const std::int32_t w = width == 0 ? picture->width : width;
    const std::int32_t h = height == 0 ? picture->height : height;
    if (w == picture->width && h == picture->height) {
        auto bitmap = std::make_unique<GdiBitmap>();
        bitmap->width = w;
        bitmap->height = h;
        bitmap->pixels = std::move(picture->pixels);
        return Adopt(std::move(bitmap));
    }
    return Adopt(Scaled(*picture, w, h));
}

int GetObjectA(BitmapHandle bitmap, BitmapRecord* record) {
    if (InjectedFailure("GetObjectA", E_FAIL) || bitmap == nullptr || record == nullptr || !Known(bitmap)) {
        return 0;
    }
    record->width = bitmap->width;
    record->height = bitmap->height;
    // Rows are 32-bit pixels without padding: 40 pixels take 160 bytes.
    record->widthBytes = bitmap->width * 4;
    record->bitsPerPixel = 32;
    return static_cast<int>(sizeof(BitmapRecord));
}

bool DeleteObject(BitmapHandle bitmap) {
    // Deleting the stock bitmap reports success but leaves it in place, since new contexts still
    // start with it.
    if (bitmap == &StockBitmap()) {
        return true;
    }
    // A selected bitmap is refused, because its context would be left with a dangling pointer.
    // Select another one or delete the context first.
    if (bitmap == nullptr || !Known(bitmap) || bitmap->selectedInto > 0) {
        return false;
    }
    std::erase_if(Objects().bitmaps, [bitmap](const auto& b) { return b.get() == bitmap; });
    return true;
}

DeviceContext CreateCompatibleDC(DeviceContext) {
    if (InjectedFailure("CreateCompatibleDC", E_FAIL)) {
        return nullptr;
    }
    auto context = std::make_unique<GdiContext>();
    context->selected = &StockBitmap();
    // Each selection is counted once and taken back by SelectObject or DeleteDC.
    ++StockBitmap().selectedInto;
    return AdoptContext(std::move(context));
}

BitmapHandle SelectObject(DeviceContext context, BitmapHandle bitmap) {
    if (InjectedFailure("SelectObject", E_FAIL) || context == nullptr || bitmap == nullptr ||
        !Known(context) || context->onSurface || !Known(bitmap)) {
        return nullptr;
    }
    BitmapHandle previous = context->selected;
    // Selecting the bitmap already held takes the count down and up again, leaving it unchanged.
    // The previous handle goes back to the caller, who can select it again before deleting
    // `bitmap`.
    --previous->selectedInto;
    context->selected = bitmap;
    ++bitmap->selectedInto;
    return previous;
}

bool DeleteDC(DeviceContext context) {
    if (context == nullptr || !Known(context) || context->onSurface) {
        return false;
    }
    // This has to come before ForgetContext, which destroys the context and with it the `selected`
    // pointer.
    --context->selected->selectedInto;
    ForgetContext(context);
    return true;
}

bool StretchBlt(DeviceContext dest, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                DeviceContext source, std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::uint32_t rop) {
    if (InjectedFailure("StretchBlt", E_FAIL) || dest == nullptr || source == nullptr || rop != SRCCOPY ||
        !Known(dest) || !Known(source) || width <= 0 || height <= 0 || sourceWidth <= 0 ||
        sourceHeight <= 0) {
        return false;
    }
    const std::int32_t x0 = std::max(x, 0);
    const std::int32_t y0 = std::max(y, 0);
    // The sum is made in 64 bits, so a large x plus width cannot overflow before it is clipped.
    const std::int64_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(x) + width, ContextWidth(*dest));
    const std::int64_t y1 =
        std::min<std::int64_t>(static_cast<std::int64_t>(y) + height, ContextHeight(*dest));
    for (std::int64_t dy = y0; dy < y1; ++dy) {
        // The offset is measured from the unclipped y, so clipping does not shift the picture:
        // with y = -10, height 40 and sourceHeight 80, the first visible row reads sourceY + 20.
        const std::int64_t sy = sourceY + (dy - y) * sourceHeight / height;
        // Rows and columns that fall outside the source leave the destination pixels as they were,
        // and the call still succeeds.
        if (sy < 0 || sy >= ContextHeight(*source)) {
            continue;
        }
        for (std::int64_t dx = x0; dx < x1; ++dx) {
            const std::int64_t sx = sourceX + (dx - x) * sourceWidth / width;
            if (sx < 0 || sx >= ContextWidth(*source)) {
                continue;
            }
            WritePixel(*dest, static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy),
                       ReadPixel(*source, static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)));
        }
    }
    return true;
}

ColorRef GetPixel(DeviceContext context, std::int32_t x, std::int32_t y) {
    if (InjectedFailure("GetPixel", E_FAIL) || context == nullptr || !Known(context) ||
        !Inside(*context, x, y)) {
        return CLR_INVALID;
    }
    return ReadPixel(*context, x, y);
}

ColorRef SetPixel(DeviceContext context, std::int32_t x, std::int32_t y, ColorRef color) {
    if (InjectedFailure("SetPixel", E_FAIL) || context == nullptr || !Known(context) ||
        !Inside(*context, x, y) || color == CLR_INVALID) {
        // CLR_INVALID is the failure answer, so it is refused as a colour too.
        return CLR_INVALID;
    }
    WritePixel(*context, x, y, color & 0x00FFFFFFu);
    // Read back rather than echoed: a 16-bit surface keeps fewer bits per channel, so the stored
    // colour can differ from the one asked for.
    return ReadPixel(*context, x, y);
}

DeviceContext CreateSurfaceContext(const PixelPlane& surface) {
    auto context = std::make_unique<GdiContext>();
    context->onSurface = true;
    context->surface = surface;
    return AdoptContext(std::move(context));
}

void DestroySurfaceContext(DeviceContext context) {
    // Memory contexts are left alone here: they go through DeleteDC, which also takes back the
    // count on their bitmap.
    if (context != nullptr && context->onSurface) {
        ForgetContext(context);
    }
}

int LiveGdiObjects() {
    // The stock bitmap is not counted, so 0 means that everything created has been deleted.
    return static_cast<int>(Objects().bitmaps.size() + Objects().contexts.size());
}

} // namespace platform
