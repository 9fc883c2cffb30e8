/*
 * Provides a small DirectDraw for one fixed full-screen mode, with surfaces kept as 16-bit pixels
 * in ordinary memory. LiveObjects owns each DirectDraw, which owns its surfaces and clippers;
 * callers hold counted raw pointers. Blt, Lock and GetDC change pixels, and Flip swaps front and
 * back and hands the front to the display output. Surfaces also carry content versions and a
 * record of draws since their last whole copy, which lets Blt restore a background row by row and
 * lets Flip tell which rows may differ.
 */
#include "platform/services/ddraw.h"

#include <algorithm>
#include <new>

#include "platform/services/display_output.h"
#include "platform/support/fault.h"

namespace platform {

namespace {

// At this limit a surface takes 16384 * 16384 * 2 bytes, or 512 MiB, and its pitch still fits
// easily in 32 bits.
constexpr std::int32_t kMaxSurfaceSide = 16384;

std::vector<std::unique_ptr<DirectDraw>>& LiveObjects() {
    static std::vector<std::unique_ptr<DirectDraw>> objects;
    return objects;
}

// Rows start on 8-byte boundaries, so even a one-pixel surface holds a whole
// 32-bit word at the start of its memory.
std::int32_t StrideFor(std::int32_t width) {
    // The result counts pixels, four of which fill 8 bytes. A width of 5 gives (5 + 3) & ~3 = 8
    // pixels, or 16 bytes a row.
    return (width + 3) & ~3;
}

PixelFormat Rgb565Format() {
    return PixelFormat{16, 0xF800u, 0x07E0u, 0x001Fu};
}

// One counter serves all surfaces, so a number stands for one content of one surface and is not
// handed out twice. The first is 1, which leaves 0 free to mean "no known content".
std::uint64_t NextContentVersion() {
    static std::uint64_t last = 0;
    return ++last;
}

// An injected loss takes every surface's memory, as a real one would.
std::optional<HResult> Injected(const char* operation, HResult usual) {
    std::optional<HResult> code = InjectedFailure(operation, usual);
    // Other injected codes fail just the one call and leave the surfaces as they are.
    if (code && *code == DDERR_SURFACELOST) {
        LoseAllSurfaces();
    }
    return code;
}

} // namespace

HResult DirectDrawClipper::SetHWnd(std::uint32_t flags, WindowHandle window) {
    if (auto code = Injected("Clipper.SetHWnd", DDERR_INVALIDPARAMS)) {
        return *code;
    }
    if (flags != 0 || window == nullptr || !IsWindow(window)) {
        return DDERR_INVALIDPARAMS;
    }
    window_ = window;
    return DD_OK;
}

std::uint32_t DirectDrawClipper::Release() {
    // The count is kept in a local because Destroy deletes this clipper, and no member may be read
    // after that.
    const std::uint32_t left = --references_;
    if (left == 0) {
        owner_.Destroy(this);
    }
    return left;
}

// The pixel buffer is sized from stride_, so the class must declare stride_ before pixels_. Pixels
// start at zero, and rowsWritten_ has one flag per row.
DirectDrawSurface::DirectDrawSurface(DirectDraw& owner, Kind kind, std::int32_t width, std::int32_t height)
    : owner_(owner), kind_(kind), width_(width), height_(height), stride_(StrideFor(width)),
      pixels_(static_cast<std::size_t>(stride_) * height, 0), contentVersion_(NextContentVersion()),
      rowsWritten_(static_cast<std::size_t>(height), 0) {}

DirectDrawSurface::~DirectDrawSurface() {
    DestroySurfaceContext(context_);
}

PixelPlane DirectDrawSurface::Plane() {
    return PixelPlane{pixels_.data(), width_, height_, stride_};
}

// Has to follow a change to the pixels: Runs and the whole-copy path of Blt take equal versions to
// mean equal pixels. The flag tells Flip that the picture on display may no longer match this
// surface.
void DirectDrawSurface::ContentChanged() {
    contentVersion_ = NextContentVersion();
    changedSinceShown_ = true;
}

namespace {

// The rows a draw wrote on, within a surface `height` rows high.
void MarkRows(std::vector<std::uint8_t>& rows, const BlitPlan& plan, std::int32_t height) {
    // The range is clamped to the surface: destY -4 with height 10 marks rows 0 to 5, and a plan
    // wholly outside marks none.
    const std::int32_t top = std::max(plan.destY, 0);
    const std::int32_t bottom = std::min(plan.destY + plan.height, height);
    if (top < bottom) {
        std::fill(rows.begin() + top, rows.begin() + bottom, std::uint8_t{1});
    }
}

} // namespace

// Version 0 stands for pixels of unknown origin, such as those written under a lock, so such a
// draw matches nothing, not even another like it. Testing one side for 0 is enough, since both
// versions must be equal as well.
bool DirectDrawSurface::Drawn::SameAs(const Drawn& other) const {
    return sourceVersion != 0 && sourceVersion == other.sourceVersion && key == other.key &&
           plan.destX == other.plan.destX && plan.destY == other.plan.destY &&
           plan.sourceX == other.plan.sourceX && plan.sourceY == other.plan.sourceY &&
           plan.width == other.plan.width && plan.height == other.plan.height;
}

void DirectDrawSurface::Draw(const Drawn& drawn) {
    // With no whole copy underneath there is no base to restore or compare. Nothing is recorded
    // then, and the next covering Blt copies every row.
    if (copiedVersion_ == 0) {
        return;
    }
    MarkRows(rowsWritten_, drawn.plan, height_);
    // A surface drawn on without end between two copies keeps a bounded list:
    // past the most, its last entry stands for anything anywhere.
    constexpr std::size_t kMostDraws = 1024;
    if (drawn_.size() < kMostDraws) {
        drawn_.push_back(drawn);
    } else {
        // The new last entry spans the surface, so it also covers the draw it replaces. Its
        // version 0 matches nothing, which makes Flip mark every row.
        drawn_.back() = Drawn{0, BlitPlan{0, 0, 0, 0, width_, height_}, {}};
    }
}

// Equal sizes matter beyond coverage: CopyAgain uses this surface's width, height and stride for
// the source too.
bool DirectDrawSurface::CoversWhole(const DirectDrawSurface& source, const BlitPlan& plan) const {
    return plan.destX == 0 && plan.destY == 0 && plan.sourceX == 0 && plan.sourceY == 0 &&
           plan.width == width_ && plan.height == height_ && source.width_ == width_ &&
           source.height_ == height_;
}

// Brings back the source picture by copying just the rows flagged as written, and is correct only
// while copiedVersion_ equals the source's version. Neighbouring rows are joined into one copy:
// flags on rows 3, 4, 5 and 9 give a copy of three rows from row 3 and one of a single row from
// row 9.
void DirectDrawSurface::CopyAgain(const DirectDrawSurface& source) {
    const PixelPlane to{pixels_.data(), width_, height_, stride_};
    const PixelPlane from{const_cast<std::uint16_t*>(source.pixels_.data()), width_, height_, stride_};
    for (std::int32_t y = 0; y < height_;) {
        if (rowsWritten_[static_cast<std::size_t>(y)] == 0) {
            ++y;
            continue;
        }
        std::int32_t end = y + 1;
        while (end < height_ && rowsWritten_[static_cast<std::size_t>(end)] != 0) {
            ++end;
        }
        CopyOpaque(to, from, BlitPlan{0, y, 0, y, width_, end - y});
        y = end;
    }
}

// A lock and a device context exclude each other and hold off Blt and Flip. Both give access to
// the pixel memory itself, which Flip would swap to the other surface, and their writes get no new
// version until Unlock or ReleaseDC.
HResult DirectDrawSurface::Busy() const {
    return (locked_ || context_ != nullptr) ? DDERR_SURFACEBUSY : DD_OK;
}

// The runs depend on both pixels and key, so a change in either rebuilds them. The returned
// reference is to the cached member, which a later rebuild overwrites.
const OpaqueRuns& DirectDrawSurface::Runs() {
    if (runsVersion_ != contentVersion_ || runsKey_ != key_) {
        runs_.Build(Plane(), key_);
        runsVersion_ = contentVersion_;
        runsKey_ = key_;
    }
    return runs_;
}

void DirectDrawSurface::Lose() {
    if (!lost_) {
        lost_ = true;
        std::fill(pixels_.begin(), pixels_.end(), std::uint16_t{0});
        // The base copy is gone with the pixels, so the next covering Blt must copy everything
        // instead of just the flagged rows.
        copiedVersion_ = 0;
        ContentChanged();
    }
}

// Copies a rectangle, a null one meaning the whole surface. An opaque copy that covers this
// surface becomes its new base and empties the draw record; other visible copies are added to that
// record, so later calls know which rows they touched.
HResult DirectDrawSurface::Blt(const Rect* dest, DirectDrawSurface* source, const Rect* sourceRect,
                               std::uint32_t flags) {
    if (auto code = Injected("Surface.Blt", DDERR_GENERIC)) {
        return *code;
    }
    if (source == nullptr || (flags & ~(DDBLT_WAIT | DDBLT_KEYSRC)) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost_ || source->lost_) {
        return DDERR_SURFACELOST;
    }
    if (Busy() != DD_OK || source->Busy() != DD_OK) {
        return DDERR_SURFACEBUSY;
    }
    const Rect wholeSource{0, 0, source->width_, source->height_};
    const Rect& from = sourceRect ? *sourceRect : wholeSource;
    const Rect wholeDest{0, 0, width_, height_};
    const Rect& to = dest ? *dest : wholeDest;
    BlitPlan plan;
    switch (PlanBlit(to, width_, height_, from, source->width_, source->height_, &plan)) {
    case BlitCheck::BadRect:
        return DDERR_INVALIDRECT;
    // A blit clipped away entirely succeeds and leaves the version and the draw record alone.
    case BlitCheck::NothingVisible:
        return DD_OK;
    case BlitCheck::Ok:
        break;
    }
    // DDBLT_KEYSRC on a source that has no key set gives a plain copy.
    const bool keyed = (flags & DDBLT_KEYSRC) != 0 && source->key_;
    // A keyed copy of a picture without the key colour (a background) is a plain one.
    if (source != this && (!keyed || source->Runs().FullyOpaque()) && CoversWhole(*source, plan)) {
        // Equal versions mean this surface began as the same picture. If only a sprite on rows 100
        // to 119 was drawn since, 20 rows are copied instead of all.
        if (copiedVersion_ != 0 && copiedVersion_ == source->contentVersion_) {
            CopyAgain(*source);
        } else {
            CopyOpaque(Plane(), source->Plane(), plan);
        }
        copiedVersion_ = source->contentVersion_;
        // The flags are cleared only now because CopyAgain reads them.
        std::fill(rowsWritten_.begin(), rowsWritten_.end(), std::uint8_t{0});
        drawn_.clear();
        ContentChanged();
        return DD_OK;
    }
    // A copy within one surface reads what is drawn on it: it names no content of its own.
    Draw(Drawn{source == this ? 0 : source->contentVersion_, plan,
               keyed ? source->key_ : std::optional<std::uint32_t>()});
    if (source == this) {
        // The copies read and write different memory; a blit within one surface reads a snapshot.
        const OpaqueRuns& runs = Runs();
        // Source and destination may overlap: moving a picture down one row in place would read
        // rows already overwritten. The runs above are taken from the pixels before the copy
        // alters them.
        std::vector<std::uint16_t> snapshot = pixels_;
        const PixelPlane from{snapshot.data(), width_, height_, stride_};
        if (keyed) {
            CopyKeyed(Plane(), from, runs, plan);
        } else {
            CopyOpaque(Plane(), from, plan);
        }
    } else if (keyed) {
        CopyKeyed(Plane(), source->Plane(), source->Runs(), plan);
    } else {
        CopyOpaque(Plane(), source->Plane(), plan);
    }
    ContentChanged();
    return DD_OK;
}

// Shows the back buffer by swapping pixel storage with it, so no pixels are copied and callers'
// surface pointers keep their roles. The base version, row flags and draw list describe the pixels
// and therefore move with them.
HResult DirectDrawSurface::Flip(DirectDrawSurface* target, std::uint32_t flags) {
    if (auto code = Injected("Surface.Flip", DDERR_GENERIC)) {
        return *code;
    }
    if (kind_ != Kind::Primary || backBuffer_ == nullptr || (target != nullptr && target != backBuffer_) ||
        (flags & ~DDFLIP_WAIT) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost_ || backBuffer_->lost_) {
        return DDERR_SURFACELOST;
    }
    if (Busy() != DD_OK || backBuffer_->Busy() != DD_OK) {
        return DDERR_SURFACEBUSY;
    }
    // Both frames the copy of one picture, with nothing drawn on the one shown
    // since: they can differ only on the rows drawn over in either.
    const bool known = !changedSinceShown_ && copiedVersion_ != 0 &&
                       copiedVersion_ == backBuffer_->copiedVersion_ && height_ == backBuffer_->height_;
    if (known) {
        // The draws over the copy, one by one: where both pictures had the same
        // draw in the same place of their order, they hold the same pixels
        // unless another draw covers them too.
        std::vector<std::uint8_t>& rows = owner_.rowsMayDiffer_;
        // This is worked out before the swap, while drawn_ still belongs to the picture on
        // display.
        rows.assign(rowsWritten_.size(), 0);
        const std::vector<Drawn>& shown = drawn_;
        const std::vector<Drawn>& next = backBuffer_->drawn_;
        // Suppose both lists start with the same draw, then one has a draw on rows 50 to 59 and
        // the other on rows 52 to 61. The first pair is skipped and rows 50 to 61 are marked. An
        // extra entry in the longer list has no partner and is marked too.
        for (std::size_t i = 0; i < std::max(shown.size(), next.size()); ++i) {
            if (i < shown.size() && i < next.size() && shown[i].SameAs(next[i])) {
                continue;
            }
            if (i < shown.size()) {
                MarkRows(rows, shown[i].plan, height_);
            }
            if (i < next.size()) {
                MarkRows(rows, next[i].plan, height_);
            }
        }
    }
    pixels_.swap(backBuffer_->pixels_);
    std::swap(copiedVersion_, backBuffer_->copiedVersion_);
    rowsWritten_.swap(backBuffer_->rowsWritten_);
    drawn_.swap(backBuffer_->drawn_);
    // Both surfaces now hold other pixels, and without new versions Runs would return runs built
    // for the old ones.
    ContentChanged();
    backBuffer_->ContentChanged();
    owner_.Present(*this, known ? owner_.rowsMayDiffer_.data() : nullptr);
    // Has to come after ContentChanged, which sets the flag.
    changedSinceShown_ = false;
    return DD_OK;
}

// Makes the surface usable again but does not bring back its picture: the pixels stay at the zeros
// written by Lose until something is drawn. The primary restores its back buffer with it, while an
// off-screen surface needs its own call.
HResult DirectDrawSurface::Restore() {
    if (auto code = Injected("Surface.Restore", DDERR_GENERIC)) {
        return *code;
    }
    lost_ = false;
    if (backBuffer_ != nullptr) {
        backBuffer_->lost_ = false;
    }
    return DD_OK;
}

HResult DirectDrawSurface::IsLost() const {
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

HResult DirectDrawSurface::GetSurfaceDesc(SurfaceDesc* desc) const {
    if (auto code = InjectedFailure("Surface.GetSurfaceDesc", DDERR_INVALIDPARAMS)) {
        return *code;
    }
    if (desc == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *desc = SurfaceDesc{};
    desc->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->width = width_;
    desc->height = height_;
    // The pitch is in bytes and stride_ in pixels, so a stride of 640 is reported as 1280.
    desc->pitch = stride_ * static_cast<std::int32_t>(sizeof(std::uint16_t));
    desc->pixelFormat = Rgb565Format();
    switch (kind_) {
    case Kind::Primary:
        desc->flags |= DDSD_BACKBUFFERCOUNT;
        desc->backBufferCount = 1;
        desc->caps.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        break;
    case Kind::BackBuffer:
        desc->caps.caps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        break;
    case Kind::OffScreen:
        desc->caps.caps = DDSCAPS_OFFSCREENPLAIN;
        break;
    }
    return DD_OK;
}

HResult DirectDrawSurface::Lock(const Rect* rect, SurfaceDesc* desc, std::uint32_t) {
    if (auto code = Injected("Surface.Lock", DDERR_GENERIC)) {
        return *code;
    }
    if (desc == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    if (Busy() != DD_OK) {
        return DDERR_SURFACEBUSY;
    }
    const Rect whole{0, 0, width_, height_};
    const Rect& area = rect ? *rect : whole;
    if (area.left < 0 || area.top < 0 || area.right > width_ || area.bottom > height_ ||
        area.left >= area.right || area.top >= area.bottom) {
        return DDERR_INVALIDRECT;
    }
    GetSurfaceDesc(desc);
    desc->flags |= DDSD_LPSURFACE;
    // The pointer steps in 16-bit pixels, so the offset uses stride_ and not the pitch. With
    // stride 8, top 2 and left 3 give pixel 19, which is byte 38.
    desc->memory = pixels_.data() + static_cast<std::ptrdiff_t>(area.top) * stride_ + area.left;
    // What the caller writes through the pointer cannot be followed, so the whole rectangle is
    // recorded in advance, with version 0.
    Draw(Drawn{0, BlitPlan{area.left, area.top, 0, 0, area.right - area.left, area.bottom - area.top}, {}});
    locked_ = true;
    return DD_OK;
}

HResult DirectDrawSurface::Unlock(const Rect*) {
    if (auto code = InjectedFailure("Surface.Unlock", DDERR_NOTLOCKED)) {
        return *code;
    }
    if (!locked_) {
        return DDERR_NOTLOCKED;
    }
    locked_ = false;
    ContentChanged();
    return DD_OK;
}

HResult DirectDrawSurface::GetDC(DeviceContext* context) {
    if (auto code = Injected("Surface.GetDC", DDERR_CANTCREATEDC)) {
        return *code;
    }
    if (context == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    if (Busy() != DD_OK) {
        return DDERR_SURFACEBUSY;
    }
    context_ = CreateSurfaceContext(Plane());
    *context = context_;
    // Drawing through the context may land anywhere, so the full surface is recorded as drawn on.
    Draw(Drawn{0, BlitPlan{0, 0, 0, 0, width_, height_}, {}});
    return DD_OK;
}

HResult DirectDrawSurface::ReleaseDC(DeviceContext context) {
    if (auto code = InjectedFailure("Surface.ReleaseDC", DDERR_INVALIDPARAMS)) {
        return *code;
    }
    // The null test is needed because context_ is itself null when no context is out, and a null
    // argument would then match it.
    if (context == nullptr || context != context_) {
        return DDERR_INVALIDPARAMS;
    }
    DestroySurfaceContext(context_);
    context_ = nullptr;
    ContentChanged();
    return DD_OK;
}

HResult DirectDrawSurface::SetColorKey(std::uint32_t flags, const ColorKey* key) {
    if (auto code = InjectedFailure("Surface.SetColorKey", DDERR_INVALIDPARAMS)) {
        return *code;
    }
    // A key is one exact colour, not a range, so low and high must agree; a null key removes it.
    // No new content version is needed, since Runs compares the key as well.
    if (flags != DDCKEY_SRCBLT || (key != nullptr && key->low != key->high)) {
        return DDERR_INVALIDPARAMS;
    }
    key_ = key ? std::optional<std::uint32_t>(key->low) : std::nullopt;
    return DD_OK;
}

HResult DirectDrawSurface::GetAttachedSurface(const SurfaceCaps& caps, DirectDrawSurface** attached) {
    if (auto code = InjectedFailure("Surface.GetAttachedSurface", DDERR_INVALIDPARAMS)) {
        return *code;
    }
    if (attached == nullptr || caps.caps != DDSCAPS_BACKBUFFER || backBuffer_ == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // The added reference belongs to the caller, who gives it back with Release.
    backBuffer_->AddRef();
    *attached = backBuffer_;
    return DD_OK;
}

HResult DirectDrawSurface::SetClipper(DirectDrawClipper* clipper) {
    if (auto code = InjectedFailure("Surface.SetClipper", DDERR_INVALIDPARAMS)) {
        return *code;
    }
    if (clipper != nullptr) {
        // The new reference is taken before the old one is dropped, so setting the same clipper
        // again cannot bring its count to zero and delete it.
        clipper->AddRef();
    }
    if (clipper_ != nullptr) {
        clipper_->Release();
    }
    clipper_ = clipper;
    return DD_OK;
}

std::uint32_t DirectDrawSurface::Release() {
    // The count stops at zero instead of wrapping, which matters for a back buffer, whose count
    // starts there. The local outlives the surface that Destroy deletes.
    const std::uint32_t left = references_ > 0 ? --references_ : 0;
    // A back buffer lives as long as the flip chain it belongs to.
    if (left == 0 && kind_ != Kind::BackBuffer) {
        owner_.Destroy(this);
    }
    return left;
}

DirectDraw::DirectDraw() = default;

DirectDraw::~DirectDraw() {
    if (outputOpen_) {
        CurrentDisplayOutput().Close();
    }
}

HResult DirectDraw::SetCooperativeLevel(WindowHandle window, std::uint32_t flags) {
    if (auto code = InjectedFailure("DirectDraw.SetCooperativeLevel", DDERR_INVALIDPARAMS)) {
        return *code;
    }
    if (window == nullptr || !IsWindow(window) || flags != (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)) {
        return DDERR_INVALIDPARAMS;
    }
    window_ = window;
    exclusive_ = true;
    return DD_OK;
}

HResult DirectDraw::SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                                   std::int32_t refreshRate, std::uint32_t flags) {
    if (auto code = InjectedFailure("DirectDraw.SetDisplayMode", DDERR_INVALIDMODE)) {
        return *code;
    }
    if (!exclusive_) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    if (width != kDisplayWidth || height != kDisplayHeight || bitsPerPixel != kDisplayBits ||
        refreshRate != 0 || flags != 0) {
        return DDERR_INVALIDMODE;
    }
    // The output is opened once and stays open until the destructor, so repeating the call with
    // the same mode simply succeeds. When opening fails, modeSet_ is left unchanged.
    if (!outputOpen_) {
        const HResult opened = CurrentDisplayOutput().Open(width, height);
        if (Failed(opened)) {
            return opened;
        }
        outputOpen_ = true;
    }
    modeSet_ = true;
    return DD_OK;
}

// Creates either a primary surface with its back buffer, as one flip chain, or a single off-screen
// surface. The primary needs SetCooperativeLevel and SetDisplayMode to have succeeded first.
HResult DirectDraw::CreateSurface(const SurfaceDesc& desc, DirectDrawSurface** surface) {
    if (auto code = InjectedFailure("DirectDraw.CreateSurface", E_OUTOFMEMORY)) {
        return *code;
    }
    if (surface == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    const std::uint32_t caps = (desc.flags & DDSD_CAPS) ? desc.caps.caps : 0;
    try {
        if (caps & DDSCAPS_PRIMARYSURFACE) {
            const std::uint32_t chain = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
            // The chain takes its size from the display, so a given width or height is refused, as
            // is a second primary while one exists.
            if (caps != chain || (desc.flags & (DDSD_WIDTH | DDSD_HEIGHT)) != 0 ||
                (desc.flags & DDSD_BACKBUFFERCOUNT) == 0 || desc.backBufferCount != 1 ||
                primary_ != nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            if (!exclusive_) {
                return DDERR_NOEXCLUSIVEMODE;
            }
            if (!modeSet_) {
                return DDERR_INVALIDMODE;
            }
            auto front = std::make_unique<DirectDrawSurface>(*this, DirectDrawSurface::Kind::Primary,
                                                             kDisplayWidth, kDisplayHeight);
            auto back = std::make_unique<DirectDrawSurface>(*this, DirectDrawSurface::Kind::BackBuffer,
                                                            kDisplayWidth, kDisplayHeight);
            // Space for both is reserved before primary_ is set, so the two push_backs cannot run
            // out of memory and leave primary_ pointing at a deleted surface.
            surfaces_.reserve(surfaces_.size() + 2);
            front->backBuffer_ = back.get();
            back->references_ = 0; // the chain holds it; GetAttachedSurface hands out references
            primary_ = front.get();
            surfaces_.push_back(std::move(back));
            surfaces_.push_back(std::move(front));
            *surface = primary_;
            return DD_OK;
        }
        // Empty caps also mean an off-screen surface. Both sides must be given, each from 1 to
        // 16384.
        if ((caps & ~DDSCAPS_OFFSCREENPLAIN) != 0 ||
            (desc.flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc.width <= 0 ||
            desc.height <= 0 || desc.width > kMaxSurfaceSide || desc.height > kMaxSurfaceSide) {
            return DDERR_INVALIDPARAMS;
        }
        surfaces_.push_back(std::make_unique<DirectDrawSurface>(*this, DirectDrawSurface::Kind::OffScreen,
                                                                desc.width, desc.height));
        *surface = surfaces_.back().get();
        return DD_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HResult DirectDraw::CreateClipper(std::uint32_t flags, DirectDrawClipper** clipper) {
    if (auto code = InjectedFailure("DirectDraw.CreateClipper", DDERR_INVALIDPARAMS)) {
        return *code;
    }
    if (flags != 0 || clipper == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    clippers_.push_back(std::make_unique<DirectDrawClipper>(*this));
    *clipper = clippers_.back().get();
    return DD_OK;
}

std::uint32_t DirectDraw::Release() {
    const std::uint32_t left = references_ > 0 ? --references_ : 0;
    if (left == 0) {
        // Erasing the entry deletes this object along with its surfaces and clippers, whatever
        // their own counts, so pointers to them end here too.
        std::erase_if(LiveObjects(), [this](const auto& o) { return o.get() == this; });
    }
    return left;
}

void DirectDraw::LoseSurfaces() {
    for (auto& surface : surfaces_) {
        surface->Lose();
    }
}

void DirectDraw::Destroy(DirectDrawSurface* surface) {
    if (surface->clipper_ != nullptr) {
        // If this was the last reference, the clipper is deleted and Destroy clears clipper_ in
        // the surfaces that still name it.
        surface->clipper_->Release();
        surface->clipper_ = nullptr;
    }
    // Read before the erase below deletes the surface. The back buffer then goes with its front,
    // the one path that destroys it separately.
    DirectDrawSurface* back = surface->backBuffer_;
    if (surface == primary_) {
        primary_ = nullptr;
    }
    std::erase_if(surfaces_, [surface](const auto& s) { return s.get() == surface; });
    if (back != nullptr) {
        Destroy(back);
    }
}

void DirectDraw::Destroy(DirectDrawClipper* clipper) {
    // Surfaces hold plain pointers to the clipper, so they are cleared before it is deleted.
    for (auto& surface : surfaces_) {
        if (surface->clipper_ == clipper) {
            surface->clipper_ = nullptr;
        }
    }
    std::erase_if(clippers_, [clipper](const auto& c) { return c.get() == clipper; });
}

void DirectDraw::Present(DirectDrawSurface& front, const std::uint8_t* rowsMayDiffer) {
    // The serial is shared by all DirectDraw objects, so it keeps rising from 1 even when one
    // object replaces another.
    static std::uint64_t lastSerial = 0;
    CurrentDisplayOutput().Present(
        Frame{front.pixels_.data(), front.width_, front.height_, front.stride_, ++lastSerial, rowsMayDiffer});
}

HResult DirectDrawCreateEx(DirectDraw** object) {
    if (auto code = InjectedFailure("DirectDrawCreateEx", DDERR_GENERIC)) {
        return *code;
    }
    if (object == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // The list keeps ownership; the caller ends the object's life through Release, not delete.
    LiveObjects().push_back(std::make_unique<DirectDraw>());
    *object = LiveObjects().back().get();
    return DD_OK;
}

void LoseAllSurfaces() {
    for (auto& object : LiveObjects()) {
        object->LoseSurfaces();
    }
}

int LiveDirectDrawObjects() {
    return static_cast<int>(LiveObjects().size());
}

int LiveDirectDrawSurfaces() {
    int surfaces = 0;
    for (const auto& object : LiveObjects()) {
        surfaces += object->SurfaceCount();
    }
    return surfaces;
}

} // namespace platform
