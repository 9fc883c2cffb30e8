#pragma once
// The 16-bit display: the display object, its flip chain of a primary surface
// and one back buffer, off-screen surfaces in RGB565, the clipper, colour-keyed
// blits, flips and the loss and restoring of surface memory. Every object is
// owned by the display object that made it; releasing that frees them all.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/pixels/blitter.h"
#include "platform/pixels/rect.h"
#include "platform/services/ddraw_fwd.h"
#include "platform/services/gdi.h"
#include "platform/services/window.h"
#include "platform/support/result.h"

namespace platform {

inline constexpr HResult DDERR_NOEXCLUSIVEMODE = static_cast<HResult>(0x887600E1u);
inline constexpr HResult DDERR_SURFACEBUSY = static_cast<HResult>(0x887601AEu);

inline constexpr std::uint32_t DDSCL_FULLSCREEN = 0x0001;
inline constexpr std::uint32_t DDSCL_EXCLUSIVE = 0x0010;

inline constexpr std::uint32_t DDSD_CAPS = 0x0001;
inline constexpr std::uint32_t DDSD_HEIGHT = 0x0002;
inline constexpr std::uint32_t DDSD_WIDTH = 0x0004;
inline constexpr std::uint32_t DDSD_PITCH = 0x0008;
inline constexpr std::uint32_t DDSD_BACKBUFFERCOUNT = 0x0020;
inline constexpr std::uint32_t DDSD_LPSURFACE = 0x0800;
inline constexpr std::uint32_t DDSD_PIXELFORMAT = 0x1000;

inline constexpr std::uint32_t DDSCAPS_BACKBUFFER = 0x0004;
inline constexpr std::uint32_t DDSCAPS_COMPLEX = 0x0008;
inline constexpr std::uint32_t DDSCAPS_FLIP = 0x0010;
inline constexpr std::uint32_t DDSCAPS_FRONTBUFFER = 0x0020;
inline constexpr std::uint32_t DDSCAPS_OFFSCREENPLAIN = 0x0040;
inline constexpr std::uint32_t DDSCAPS_PRIMARYSURFACE = 0x0200;

inline constexpr std::uint32_t DDBLT_KEYSRC = 0x00008000;
inline constexpr std::uint32_t DDBLT_WAIT = 0x01000000;
inline constexpr std::uint32_t DDCKEY_SRCBLT = 0x0008;
inline constexpr std::uint32_t DDFLIP_WAIT = 0x0001;

// The display's only mode.
inline constexpr std::int32_t kDisplayWidth = 800;
inline constexpr std::int32_t kDisplayHeight = 600;
inline constexpr std::int32_t kDisplayBits = 16;

struct SurfaceCaps {
    std::uint32_t caps = 0;
};

struct PixelFormat {
    std::uint32_t rgbBitCount = 0;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
};

struct SurfaceDesc {
    std::uint32_t flags = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0; // bytes from one row to the next
    std::uint32_t backBufferCount = 0;
    void* memory = nullptr; // set by Lock
    PixelFormat pixelFormat;
    SurfaceCaps caps;
};

// A source colour key: pixels from `low` to `high` are left out. Only single
// values (low == high) are supported.
struct ColorKey {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

class DirectDrawClipper {
  public:
    explicit DirectDrawClipper(DirectDraw& owner) : owner_(owner) {}
    DirectDrawClipper(const DirectDrawClipper&) = delete;
    DirectDrawClipper& operator=(const DirectDrawClipper&) = delete;

    HResult SetHWnd(std::uint32_t flags, WindowHandle window);
    std::uint32_t AddRef() { return ++references_; }
    std::uint32_t Release();

    WindowHandle Window() const { return window_; }

  private:
    DirectDraw& owner_;
    WindowHandle window_ = nullptr;
    std::uint32_t references_ = 1;
};

class DirectDrawSurface {
  public:
    enum class Kind { Primary, BackBuffer, OffScreen };

    DirectDrawSurface(DirectDraw& owner, Kind kind, std::int32_t width, std::int32_t height);
    ~DirectDrawSurface();
    DirectDrawSurface(const DirectDrawSurface&) = delete;
    DirectDrawSurface& operator=(const DirectDrawSurface&) = delete;

    // `dest` (nullptr: the whole surface) is clipped to this surface; `sourceRect`
    // (nullptr: the whole source) must lie inside the source and have the size of
    // `dest`. DDBLT_KEYSRC leaves out the source's key colour.
    HResult Blt(const Rect* dest, DirectDrawSurface* source, const Rect* sourceRect, std::uint32_t flags);
    // On the primary surface: the back buffer becomes the picture on the screen.
    HResult Flip(DirectDrawSurface* target, std::uint32_t flags);
    HResult Restore();
    HResult IsLost() const;
    HResult GetSurfaceDesc(SurfaceDesc* desc) const;
    HResult Lock(const Rect* rect, SurfaceDesc* desc, std::uint32_t flags);
    HResult Unlock(const Rect* rect);
    HResult GetDC(DeviceContext* context);
    HResult ReleaseDC(DeviceContext context);
    HResult SetColorKey(std::uint32_t flags, const ColorKey* key);
    HResult GetAttachedSurface(const SurfaceCaps& caps, DirectDrawSurface** attached);
    HResult SetClipper(DirectDrawClipper* clipper);
    std::uint32_t AddRef() { return ++references_; }
    std::uint32_t Release();

    // For the backends and tests.
    Kind SurfaceKind() const { return kind_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    PixelPlane Plane();
    std::optional<std::uint32_t> SourceColorKey() const { return key_; }
    DirectDrawClipper* Clipper() const { return clipper_; }
    DirectDrawSurface* BackBuffer() const { return backBuffer_; }

  private:
    friend class DirectDraw;
    void Lose();
    void ContentChanged();
    // One thing drawn over the copy (see copiedVersion_): a blit of one
    // content of a surface (its version), or anything else (version 0).
    struct Drawn {
        std::uint64_t sourceVersion = 0;
        BlitPlan plan;
        std::optional<std::uint32_t> key; // a keyed blit's key
        // Whether the two, over the same picture, wrote the same pixels.
        bool SameAs(const Drawn& other) const;
    };
    // Rows [plan.destY, plan.destY + plan.height) were drawn on by something
    // other than a whole-surface copy.
    void Draw(const Drawn& drawn);
    bool CoversWhole(const DirectDrawSurface& source, const BlitPlan& plan) const;
    // The whole-surface copy of `source` once more, when it is what was copied last.
    void CopyAgain(const DirectDrawSurface& source);
    const OpaqueRuns& Runs();
    HResult Busy() const;

    DirectDraw& owner_;
    Kind kind_;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t stride_;
    std::vector<std::uint16_t> pixels_;
    std::optional<std::uint32_t> key_;
    DirectDrawClipper* clipper_ = nullptr;
    DirectDrawSurface* backBuffer_ = nullptr; // primary surface: its attached back buffer
    DeviceContext context_ = nullptr;
    bool locked_ = false;
    bool lost_ = false;
    std::uint32_t references_ = 1;
    // Unique among all surfaces, so that a version names one content of one surface.
    std::uint64_t contentVersion_ = 0;
    std::uint64_t runsVersion_ = ~0ull;
    // A picture copied whole onto this surface frame after frame (a background)
    // is copied again only where something else was drawn over it since: the
    // version of the source last copied whole (0: none since), and the rows
    // drawn on since. They travel with the pixels when the surfaces flip.
    std::uint64_t copiedVersion_ = 0;
    std::vector<std::uint8_t> rowsWritten_;
    // What was drawn over it since, in order: two pictures over the same copy
    // can differ only where their draws differ (a city drawn again as it was
    // leaves its rows as they were).
    std::vector<Drawn> drawn_;
    // The primary surface: drawn on since it was last shown (or never shown).
    bool changedSinceShown_ = true;
    std::optional<std::uint32_t> runsKey_;
    OpaqueRuns runs_;
};

class DirectDraw {
  public:
    DirectDraw();
    ~DirectDraw();
    DirectDraw(const DirectDraw&) = delete;
    DirectDraw& operator=(const DirectDraw&) = delete;

    HResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags);
    // 800 x 600 at 16 bits only.
    HResult SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                           std::int32_t refreshRate, std::uint32_t flags);
    HResult CreateSurface(const SurfaceDesc& desc, DirectDrawSurface** surface);
    HResult CreateClipper(std::uint32_t flags, DirectDrawClipper** clipper);
    std::uint32_t AddRef() { return ++references_; }
    std::uint32_t Release();

    // Takes the memory of every surface away, as a mode change by another program would.
    void LoseSurfaces();
    int SurfaceCount() const { return static_cast<int>(surfaces_.size()); }

  private:
    friend class DirectDrawSurface;
    friend class DirectDrawClipper;
    void Destroy(DirectDrawSurface* surface);
    void Destroy(DirectDrawClipper* clipper);
    void Present(DirectDrawSurface& front, const std::uint8_t* rowsMayDiffer);

    std::vector<std::unique_ptr<DirectDrawSurface>> surfaces_;
    std::vector<std::unique_ptr<DirectDrawClipper>> clippers_;
    WindowHandle window_ = nullptr;
    bool exclusive_ = false;
    bool modeSet_ = false;
    bool outputOpen_ = false;
    DirectDrawSurface* primary_ = nullptr;
    std::uint32_t references_ = 1;
    std::vector<std::uint8_t> rowsMayDiffer_; // of the frame being flipped to the screen
};

// The default display driver's object.
HResult DirectDrawCreateEx(DirectDraw** object);

// Loses the surfaces of every display object alive.
void LoseAllSurfaces();
// Display objects alive now, for tests that look for leaks.
int LiveDirectDrawObjects();
// Their surfaces alive now.
int LiveDirectDrawSurfaces();

} // namespace platform
