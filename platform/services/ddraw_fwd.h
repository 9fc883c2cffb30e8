#pragma once
// The display objects, for records that only hold pointers to them.
namespace platform {
class DirectDraw;
class DirectDrawSurface;
class DirectDrawClipper;
} // namespace platform
