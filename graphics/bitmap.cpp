/*
 * Carries pictures from GDI bitmaps into DirectDraw surfaces and sets their transparent colour.
 * DDLoadBitmap sizes a new surface from the bitmap, while DDRestoreBitmap refills an existing one;
 * both draw through DDCopyBitmap and delete their bitmap afterwards. DDSetSurfaceKey gets its
 * value from DDMatchColor, which lets GDI convert the colour by drawing one pixel and then reads
 * back the stored bits.
 */
#include "graphics/bitmap.h"

#include <cstring>

#include "platform/services/debug_output.h"
#include "platform/services/window.h"

using namespace platform;

namespace {

// Tries a program resource first, then a file of the same name. The caller owns the handle and
// must pass it to DeleteObject.
BitmapHandle LoadBitmapHandle(const char* name, std::int32_t width, std::int32_t height) {
    BitmapHandle bitmap =
        LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, width, height, LR_CREATEDIBSECTION);
    if (bitmap == nullptr) {
        bitmap =
            LoadImageA(nullptr, name, IMAGE_BITMAP, width, height, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    }
    return bitmap;
}

} // namespace

DirectDrawSurface* DDLoadBitmap(DirectDraw* directDraw, const char* name, std::int32_t width,
                                std::int32_t height) {
    BitmapHandle bitmap = LoadBitmapHandle(name, width, height);
    if (bitmap == nullptr) {
        return nullptr;
    }
    // The arguments may be 0, so the surface takes its size from the loaded bitmap.
    BitmapRecord record;
    GetObjectA(bitmap, &record);
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.caps.caps = DDSCAPS_OFFSCREENPLAIN;
    desc.width = record.width;
    desc.height = record.height;
    DirectDrawSurface* surface = nullptr;
    if (directDraw->CreateSurface(desc, &surface) != DD_OK) {
        DeleteObject(bitmap);
        return nullptr;
    }
    DDCopyBitmap(surface, bitmap, 0, 0, 0, 0);
    // The surface has its own copy of the pixels, so the bitmap is no longer needed. The caller
    // owns the surface.
    DeleteObject(bitmap);
    return surface;
}

HResult DDRestoreBitmap(DirectDrawSurface* surface, const char* name) {
    BitmapHandle bitmap = LoadBitmapHandle(name, 0, 0);
    if (bitmap == nullptr) {
        OutputDebugStringA("handle is null\n");
        return E_FAIL;
    }
    const HResult result = DDCopyBitmap(surface, bitmap, 0, 0, 0, 0);
    if (result != DD_OK) {
        OutputDebugStringA("ddcopybitmap failed\n");
    }
    DeleteObject(bitmap);
    return result;
}

HResult DDCopyBitmap(DirectDrawSurface* surface, BitmapHandle bitmap, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height) {
    if (bitmap == nullptr || surface == nullptr) {
        return E_FAIL;
    }
    // A lost surface must get its memory back before GetDC can succeed. Restore does not bring
    // back the pixels; the blit below supplies them.
    surface->Restore();
    DeviceContext memory = CreateCompatibleDC(nullptr);
    if (memory == nullptr) {
        OutputDebugStringA("createcompatible dc failed\n");
    }
    SelectObject(memory, bitmap);
    BitmapRecord record;
    GetObjectA(bitmap, &record);
    if (width == 0) {
        width = record.width;
    }
    if (height == 0) {
        height = record.height;
    }
    SurfaceDesc desc;
    desc.flags = DDSD_HEIGHT | DDSD_WIDTH;
    // The surface's own size is the target, so a source rectangle of another size is stretched to
    // fill it.
    surface->GetSurfaceDesc(&desc);
    DeviceContext context = nullptr;
    const HResult result = surface->GetDC(&context);
    if (result == DD_OK) {
        StretchBlt(context, 0, 0, desc.width, desc.height, memory, x, y, width, height, SRCCOPY);
        surface->ReleaseDC(context);
    }
    // GDI cannot delete a bitmap while it is selected into a device context, so this has to come
    // before the callers' DeleteObject.
    DeleteDC(memory);
    return result;
}

std::uint32_t DDMatchColor(DirectDrawSurface* surface, ColorRef color) {
    std::uint32_t result = CLR_INVALID;
    ColorRef saved = CLR_INVALID;
    DeviceContext context = nullptr;
    bool remembered = false;
    // With CLR_INVALID nothing is drawn, and the result is the value of the pixel already in the
    // top-left corner.
    if (color != CLR_INVALID && surface->GetDC(&context) == DD_OK) {
        saved = GetPixel(context, 0, 0);
        SetPixel(context, 0, 0, color);
        // The surface cannot be locked while its device context is held.
        surface->ReleaseDC(context);
        remembered = true;
    }
    SurfaceDesc desc;
    HResult locked;
    while ((locked = surface->Lock(nullptr, &desc, 0)) == DDERR_WASSTILLDRAWING) {
    }
    if (locked == DD_OK) {
        std::memcpy(&result, desc.memory, sizeof(result));
        // Four bytes were read, which at 16 bits covers two pixels; the mask 0xFFFF keeps the
        // first. Magenta in a 5-6-5 surface gives 0xF81F. At 32 bits the shift would be undefined,
        // so it is skipped.
        if (desc.pixelFormat.rgbBitCount < 32) {
            result &= (1u << desc.pixelFormat.rgbBitCount) - 1;
        }
        surface->Unlock(nullptr);
    }
    if (remembered && surface->GetDC(&context) == DD_OK) {
        SetPixel(context, 0, 0, saved);
        surface->ReleaseDC(context);
    }
    return result;
}

HResult DDSetSurfaceKey(DirectDrawSurface* surface, ColorRef color) {
    const std::uint32_t value = DDMatchColor(surface, color);
    // Equal low and high values make the key a single colour, not a range.
    ColorKey key{value, value};
    return surface->SetColorKey(DDCKEY_SRCBLT, &key);
}
