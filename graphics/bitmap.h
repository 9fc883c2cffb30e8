#pragma once
// Moving bitmap files into display surfaces and giving a surface its
// transparent colour.
#include <cstdint>

#include "platform/services/ddraw.h"
#include "platform/services/gdi.h"

// A new off-screen surface holding the bitmap `name` (a resource of the
// program, else a file); `width` and `height` 0 mean the bitmap's own size.
platform::DirectDrawSurface* DDLoadBitmap(platform::DirectDraw* directDraw, const char* name,
                                          std::int32_t width, std::int32_t height);
// Loads the bitmap again into an existing surface, stretched to its size.
platform::HResult DDRestoreBitmap(platform::DirectDrawSurface* surface, const char* name);
// Draws a rectangle of the bitmap over the whole surface; 0 width or height
// mean the bitmap's full width or height.
platform::HResult DDCopyBitmap(platform::DirectDrawSurface* surface, platform::BitmapHandle bitmap,
                               std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
// The pixel value `color` has in the surface's format; CLR_INVALID when the
// surface cannot be locked.
std::uint32_t DDMatchColor(platform::DirectDrawSurface* surface, platform::ColorRef color);
// Makes `color` the surface's source colour key.
platform::HResult DDSetSurfaceKey(platform::DirectDrawSurface* surface, platform::ColorRef color);
