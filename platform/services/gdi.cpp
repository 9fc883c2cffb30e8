/*
 * Emulates the part of GDI that loads pictures and copies them to the screen. LoadImageA reads and
 * decodes a file, or finds it in a cache, and makes a bitmap; SelectObject puts it into a memory
 * context, and StretchBlt copies it to another context, usually one made over a 16-bit surface.
 * Bitmaps and contexts belong to one shared table, and handles are plain pointers into it that are
 * checked against the table. Each bitmap counts the contexts it is selected into, and DeleteObject
 * refuses it until that count is back at zero.
 */
#include "platform/services/gdi.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <string>

#include "platform/pixels/bmp_decoder.h"
#include "platform/pixels/frame_convert.h"
#include "platform/services/problems.h"
#include "platform/support/fault.h"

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
    static GdiBitmap stock{1, 1, std::vector<std::uint32_t>(1, 0), nullptr, 0};
    return stock;
}

bool Known(BitmapHandle bitmap) {
    // The stock bitmap is not in the table, yet SelectObject hands it out as the previous one and
    // must accept it back.
    if (bitmap == &StockBitmap()) {
        return true;
    }
    const auto& list = Objects().bitmaps;
    return std::any_of(list.begin(), list.end(), [bitmap](const auto& b) { return b.get() == bitmap; });
}

bool Known(DeviceContext context) {
    const auto& list = Objects().contexts;
    return std::any_of(list.begin(), list.end(), [context](const auto& c) { return c.get() == context; });
}

BitmapHandle Adopt(std::unique_ptr<GdiBitmap> bitmap) {
    // The table takes ownership. Each bitmap has its own heap allocation, so the returned pointer
    // stays good when the vector grows.
    Objects().bitmaps.push_back(std::move(bitmap));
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
    // A context draws either on a surface or on its selected bitmap; `onSurface` decides, and must
    // be tested before `selected` is used.
    return c.onSurface ? c.surface.width : c.selected->width;
}
std::int32_t ContextHeight(const GdiContext& c) {
    return c.onSurface ? c.surface.height : c.selected->height;
}

ColorRef ReadPixel(const GdiContext& c, std::int32_t x, std::int32_t y) {
    if (c.onSurface) {
        return Rgb565ToColorRef(c.surface.Row(y)[x]);
    }
    return XrgbToColorRef(c.selected->Pixels()[static_cast<std::size_t>(y) * c.selected->width + x]);
}

void WritePixel(GdiContext& c, std::int32_t x, std::int32_t y, ColorRef color) {
    if (c.onSurface) {
        c.surface.Row(y)[x] = ColorRefToRgb565(color);
    } else {
        // A loaded bitmap may hold its pixels in `shared`, which is const, so writes go through
        // DrawablePixels.
        c.selected->DrawablePixels()[static_cast<std::size_t>(y) * c.selected->width + x] =
            ColorRefToXrgb(color);
    }
}

bool Inside(const GdiContext& c, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < ContextWidth(c) && y < ContextHeight(c);
}

// Nearest-neighbour scaling without blending: each target pixel takes the source pixel at x *
// sourceWidth / width, rounded down. From 4 columns to 2 it takes columns 0 and 2; from 2 to 4 it
// takes 0, 0, 1, 1. As x stays below the width, the source index stays inside the picture.
std::unique_ptr<GdiBitmap> Scaled(const DecodedBitmap& picture, std::int32_t width, std::int32_t height) {
    auto bitmap = std::make_unique<GdiBitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::int32_t y = 0; y < height; ++y) {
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

// Several sprites share one picture file (the explosions share one strip):
// a file whose bytes are the same as at its last decoding is not decoded
// again. The bytes are compared whole, so a changed file is always read anew.
// Sprite strips are kept; a full-screen picture is used once and not kept.
constexpr std::size_t kCacheBytes = 8u << 20;
// 262144 pixels: a 512 x 512 picture is still kept, one of 640 x 480 (307200) is not.
constexpr std::size_t kMaxCachedPixels = 1u << 18;

struct DecodedFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::shared_ptr<const DecodedBitmap> picture;

    // Both the file's bytes and the decoded pixels stay in memory, so both count towards
    // kCacheBytes.
    std::size_t Cost() const { return bytes.size() + picture->pixels.size() * sizeof(std::uint32_t); }
};

std::list<DecodedFile>& DecodedFiles() {
    static std::list<DecodedFile> files;
    return files;
}

// Picture files are small; anything past this is no picture of ours.
constexpr long kMaxFileBytes = 64L << 20;

// All the game's pictures together come to about two million pixels; files
// that would decode to more than this, in all, are refused, so that no set of
// picture files can take the display's memory past a few hundred megabytes.
constexpr std::size_t kMaxTotalPixels = std::size_t{24} << 20;

// The size each picture file decoded to when last loaded: a file loaded again
// (a lost surface restored) counts once.
std::map<std::string, std::size_t>& PixelsByFile() {
    static std::map<std::string, std::size_t> files;
    return files;
}

std::size_t PixelsOfOtherFiles(const std::string& path) {
    std::size_t total = 0;
    for (const auto& [file, pixels] : PixelsByFile()) {
        // The file being loaded is left out, since its new size will replace the old one in the
        // total.
        total += file == path ? 0 : pixels;
    }
    return total;
}

void Refuse(const char* path, const char* reason) {
    ReportProblem(std::string("the picture ") + path + " is refused: " + reason);
}

bool ReadFile(const char* path, std::vector<std::uint8_t>* bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        Refuse(path, std::strerror(errno));
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    // -1 stands for a failed seek as well as a failed ftell, and the check below rejects both. An
    // empty file passes with no bytes, and the decoder decides about it.
    const long size = ok ? std::ftell(file) : -1;
    if (size > kMaxFileBytes) {
        Refuse(path, "the file is over 64 MB");
    }
    ok = size >= 0 && size <= kMaxFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(static_cast<std::size_t>(size));
        ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
        if (!ok) {
            Refuse(path, "the file cannot be read");
        }
    }
    std::fclose(file);
    return ok;
}

// The file is read from disk on every call, since the cache is matched on path and content; a hit
// saves only the decoding. A null result means the file was refused.
std::shared_ptr<const DecodedBitmap> DecodeFile(const char* path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, &bytes)) {
        return nullptr;
    }
    auto& files = DecodedFiles();
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->path == path && it->bytes == bytes) {
            // Moves the entry to the front without copying it, which keeps the list ordered from
            // most to least recently used.
            files.splice(files.begin(), files, it);
            return files.front().picture;
        }
    }
    BmpError error = BmpError::None;
    std::optional<DecodedBitmap> decoded = DecodeBmp(bytes, &error);
    if (!decoded) {
        Refuse(path, BmpErrorText(error));
        return nullptr;
    }
    // Checked before anything is recorded, so a refused picture changes neither the total nor the
    // cache. A sum of exactly 24 x 1048576 pixels is still accepted.
    if (PixelsOfOtherFiles(path) + decoded->pixels.size() > kMaxTotalPixels) {
        Refuse(path, "the pictures together would be over 24 M pixels");
        return nullptr;
    }
    PixelsByFile()[path] = decoded->pixels.size();
    auto picture = std::make_shared<const DecodedBitmap>(std::move(*decoded));
    // An entry for the same path now holds outdated bytes. It goes even when the new picture is
    // too large to be kept.
    std::erase_if(files, [path](const DecodedFile& f) { return f.path == path; });
    if (picture->pixels.size() <= kMaxCachedPixels) {
        files.push_front(DecodedFile{path, std::move(bytes), picture});
        // The least recently used go first once the cache is full.
        std::size_t total = 0;
        // The newest entry stays whatever it costs. The walk goes on past an entry that does not
        // fit: with 7.5 MiB counted, one of 1 MiB is dropped, but an older one of 0.5 MiB still
        // fits and stays. Bitmaps already made keep their pixels, because they share ownership of
        // the picture.
        for (auto it = files.begin(); it != files.end();) {
            if (it != files.begin() && total + it->Cost() > kCacheBytes) {
                it = files.erase(it);
            } else {
                total += it->Cost();
                ++it;
            }
        }
    }
    return picture;
}

// SRCCOPY between a bitmap and a surface of the same size: whole rows at once.
void CopyBitmapRows(const GdiContext& dest, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, const GdiBitmap& source, std::int32_t sourceX,
                    std::int32_t sourceY) {
    // The part of the destination rectangle that lies on both pictures.
    const std::int64_t x0 = std::max<std::int64_t>({0, x, static_cast<std::int64_t>(x) - sourceX});
    const std::int64_t y0 = std::max<std::int64_t>({0, y, static_cast<std::int64_t>(y) - sourceY});
    const std::int64_t x1 = std::min<std::int64_t>({static_cast<std::int64_t>(x) + width, dest.surface.width,
                                                    static_cast<std::int64_t>(x) - sourceX + source.width});
    const std::int64_t y1 =
        std::min<std::int64_t>({static_cast<std::int64_t>(y) + height, dest.surface.height,
                                static_cast<std::int64_t>(y) - sourceY + source.height});
    // Clipping may leave nothing, which is no error. Limits are computed in 64 bits so that
    // extreme coordinates cannot overflow.
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    for (std::int64_t dy = y0; dy < y1; ++dy) {
        // The source position moves along with the clipped corner: for x = -5 and sourceX = 0 the
        // copy starts at column 0 of the surface and column 5 of the bitmap. For x = 10 and
        // sourceX = -3 it starts at 13 and 0.
        const std::int64_t sy = sourceY + (dy - y);
        const std::int64_t sx = sourceX + (x0 - x);
        XrgbToRgb565Row(dest.surface.Row(static_cast<std::int32_t>(dy)) + x0,
                        source.Pixels() + sy * source.width + sx, static_cast<std::size_t>(x1 - x0));
    }
}

} // namespace

BitmapHandle LoadImageA(InstanceHandle instance, const char* name, std::uint32_t type, std::int32_t width,
                        std::int32_t height, std::uint32_t flags) {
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
    const std::shared_ptr<const DecodedBitmap> picture = DecodeFile(name);
    // Scaled indexes the pixels by width and height, so their number must match before it runs.
    if (!picture || picture->width <= 0 || picture->height <= 0 ||
        picture->pixels.size() != static_cast<std::size_t>(picture->width) * picture->height) {
        return nullptr;
    }
    // Zero means the picture's own size, for each side separately: a 64 x 32 picture asked for at
    // width 128 and height 0 becomes 128 x 32, without keeping its proportions.
    const std::int32_t w = width == 0 ? picture->width : width;
    const std::int32_t h = height == 0 ? picture->height : height;
    if (w == picture->width && h == picture->height) {
        auto bitmap = std::make_unique<GdiBitmap>();
        bitmap->width = w;
        bitmap->height = h;
        // This pointer refers to the pixels but keeps the whole decoded picture alive. Bitmaps of
        // one cached file thus share a single pixel array, which survives removal from the cache.
        bitmap->shared = std::shared_ptr<const std::vector<std::uint32_t>>(picture, &picture->pixels);
        return Adopt(std::move(bitmap));
    }
    return Adopt(Scaled(*picture, w, h));
}

void ForgetDecodedFiles() {
    // Bitmaps already loaded are unaffected; the next load of each file decodes it again.
    DecodedFiles().clear();
}

void ForgetPictureSizes() {
    // Deleting a bitmap does not take its file off the total that DecodeFile checks, so sizes add
    // up over different paths until this call.
    PixelsByFile().clear();
}

int GetObjectA(BitmapHandle bitmap, BitmapRecord* record) {
    if (InjectedFailure("GetObjectA", E_FAIL) || bitmap == nullptr || record == nullptr || !Known(bitmap)) {
        return 0;
    }
    record->width = bitmap->width;
    record->height = bitmap->height;
    // Rows are 32-bit pixels without padding, whatever depth the file had.
    record->widthBytes = bitmap->width * 4;
    record->bitsPerPixel = 32;
    return static_cast<int>(sizeof(BitmapRecord));
}

bool DeleteObject(BitmapHandle bitmap) {
    if (bitmap == &StockBitmap()) {
        return true;
    }
    // A selected bitmap must outlive its context's `selected` pointer, so it is refused until it
    // is replaced there or the context is deleted.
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
    // The stock bitmap is counted like any other, so SelectObject and DeleteDC can lower the count
    // without a special case.
    ++StockBitmap().selectedInto;
    return AdoptContext(std::move(context));
}

BitmapHandle SelectObject(DeviceContext context, BitmapHandle bitmap) {
    if (InjectedFailure("SelectObject", E_FAIL) || context == nullptr || bitmap == nullptr ||
        !Known(context) || context->onSurface || !Known(bitmap)) {
        return nullptr;
    }
    BitmapHandle previous = context->selected;
    // The old count goes down before the new one goes up, so selecting the same bitmap again
    // leaves it unchanged. One bitmap may be in several contexts at once.
    --previous->selectedInto;
    context->selected = bitmap;
    ++bitmap->selectedInto;
    return previous;
}

bool DeleteDC(DeviceContext context) {
    if (context == nullptr || !Known(context) || context->onSurface) {
        return false;
    }
    // The count is lowered first because ForgetContext frees the context. The bitmap itself lives
    // on and still has to be deleted by its owner.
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
    // An unscaled copy from bitmap to surface takes the row path; scaled copies and other pairs of
    // contexts go pixel by pixel below.
    if (width == sourceWidth && height == sourceHeight && dest->onSurface && !source->onSurface) {
        CopyBitmapRows(*dest, x, y, width, height, *source->selected, sourceX, sourceY);
        return true;
    }
    const std::int32_t x0 = std::max(x, 0);
    const std::int32_t y0 = std::max(y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(x) + width, ContextWidth(*dest));
    const std::int64_t y1 =
        std::min<std::int64_t>(static_cast<std::int64_t>(y) + height, ContextHeight(*dest));
    for (std::int64_t dy = y0; dy < y1; ++dy) {
        // Maps a target row to its source row: with height 4 and sourceHeight 2, rows 0 to 3 read
        // 0, 0, 1, 1. The offset counts from the unclipped `y`, so clipping does not shift the
        // picture. Where the source has no such row or column, the target pixel keeps its colour.
        const std::int64_t sy = sourceY + (dy - y) * sourceHeight / height;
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
    // CLR_INVALID is refused as a colour because it is also the failure result.
    if (InjectedFailure("SetPixel", E_FAIL) || context == nullptr || !Known(context) ||
        !Inside(*context, x, y) || color == CLR_INVALID) {
        return CLR_INVALID;
    }
    WritePixel(*context, x, y, color & 0x00FFFFFFu);
    // Read back because a 16-bit surface keeps only 5, 6 and 5 bits per channel, so the stored
    // colour can differ from the one asked for.
    return ReadPixel(*context, x, y);
}

DeviceContext CreateSurfaceContext(const PixelPlane& surface) {
    auto context = std::make_unique<GdiContext>();
    // No bitmap is selected here, which is why SelectObject and DeleteDC turn surface contexts
    // away; DestroySurfaceContext ends them.
    context->onSurface = true;
    context->surface = surface;
    return AdoptContext(std::move(context));
}

void DestroySurfaceContext(DeviceContext context) {
    if (context != nullptr && context->onSurface) {
        ForgetContext(context);
    }
}

int LiveGdiObjects() {
    // The stock bitmap and the cached pictures are not counted.
    return static_cast<int>(Objects().bitmaps.size() + Objects().contexts.size());
}

} // namespace platform
