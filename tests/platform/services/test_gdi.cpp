/*
 * Exercises the GDI-style calls over 16-bit surfaces: colour conversion, loading BMP files, and
 * copying or setting pixels through device contexts. Two writers build the BMP files byte by byte,
 * so the expected pixels are known. The usual path loads such a file, selects it into a memory
 * context, blits it to the context of an off-screen surface and reads the result through the
 * surface's Plane. Decoded files and picture sizes are remembered between loads, so the tests that
 * depend on them call the Forget functions first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/services/ddraw.h"
#include "platform/services/gdi.h"
#include "platform/services/problems.h"

using namespace platform;

namespace {

// Writes a bottom-up 24-bit BMP of 0x00RRGGBB pixels given top-down.
std::string WriteBmp(const std::string& name, int w, int h, const std::vector<std::uint32_t>& pixels) {
    // BMP rows are padded to a multiple of four bytes: three pixels take 9 bytes, and (9 + 3) & ~3
    // gives 12.
    const int rowBytes = (w * 3 + 3) & ~3;
    const int size = 54 + rowBytes * h;
    // Zero-filled, so the header fields not set below and the row padding are already right.
    std::vector<std::uint8_t> f(static_cast<std::size_t>(size), 0);
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<std::uint32_t>(size));
    // Pixel data starts at 54, after the 14-byte file header and the 40-byte info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    f[26] = 1;
    f[28] = 24;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * w + x];
            // Flips the rows: in a 3 x 2 picture the top row lands at 54 + 12 = 66 and the bottom
            // row at 54.
            const int at = 54 + (h - 1 - y) * rowBytes + x * 3;
            f[at] = static_cast<std::uint8_t>(p);
            f[at + 1] = static_cast<std::uint8_t>(p >> 8);
            f[at + 2] = static_cast<std::uint8_t>(p >> 16);
        }
    }
    const std::string path = std::string(VELMORA2_BINARY_DIR) + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return path;
}

// A run-length BMP of 4096 x `height` pixels, all of palette colour 1, in a few tens of KB.
std::string WriteWideRleBmp(const std::string& name, int height) {
    // Two headers and two four-byte palette entries make 62 bytes, the pixel offset written below;
    // the runs are appended after them.
    std::vector<std::uint8_t> f(14 + 40 + 8, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(10, 62);
    put32(14, 40);
    put32(18, 4096);
    put32(22, static_cast<std::uint32_t>(height));
    f[26] = 1;
    f[28] = 8;
    put32(30, 1); // RLE8
    put32(46, 2); // two colours
    // Palette entry 1 sits at 54 + 4; entry 0 stays black.
    put32(58, 0x00FF8000);
    for (int y = 0; y < height; ++y) {
        // Each pair is a count and a palette index. A count fits one byte, so 4096 pixels take 16
        // runs of 255 and one of 16; the pair 0, 0 then ends the row.
        for (int run = 0; run < 16; ++run) {
            f.insert(f.end(), {255, 1});
        }
        f.insert(f.end(), {16, 1, 0, 0});
    }
    // The pair 0, 1 marks the end of the bitmap. The file size can be filled in only now that all
    // the runs are in place.
    f.insert(f.end(), {0, 1});
    put32(2, static_cast<std::uint32_t>(f.size()));
    const std::string path = std::string(VELMORA2_BINARY_DIR) + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return path;
}

// Gives each test its own DirectDraw object and a baseline count of live GDI objects. A test that
// leaves a bitmap or context behind fails in TearDown, even if its own checks passed. Paths put in
// files_ are deleted afterwards, and one that is already gone does no harm.
class GdiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(DirectDrawCreateEx(&dd_), DD_OK);
        before_ = LiveGdiObjects();
    }
    void TearDown() override {
        dd_->Release();
        EXPECT_EQ(LiveGdiObjects(), before_) << "every bitmap and context was given back";
        for (const std::string& p : files_) {
            std::remove(p.c_str());
        }
    }
    DirectDrawSurface* OffScreen(int w, int h) {
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.caps.caps = DDSCAPS_OFFSCREENPLAIN;
        desc.width = w;
        desc.height = h;
        DirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(desc, &s), DD_OK);
        return s;
    }
    std::string Bmp(const std::string& name, int w, int h, const std::vector<std::uint32_t>& pixels) {
        files_.push_back(WriteBmp(name, w, h, pixels));
        return files_.back();
    }

    DirectDraw* dd_ = nullptr;
    int before_ = 0;
    std::vector<std::string> files_;
};

} // namespace

TEST(PixelFormat, ConvertsByTruncatingAndReadsBackByExpanding) {
    EXPECT_EQ(ColorRefToRgb565(0xFF00FF), 0xF81F);
    EXPECT_EQ(ColorRefToRgb565(Rgb(0xFF, 0xFF, 0xFF)), 0xFFFF);
    // Red and blue lose their low three bits and green its low two, so 7 >> 3 and 3 >> 2 are both
    // 0.
    EXPECT_EQ(ColorRefToRgb565(Rgb(0x07, 0x03, 0x07)), 0x0000);
    // 0xFA >> 3 and 0xFC >> 3 are both 31 and 0x03 >> 2 is 0, the same 565 value as pure magenta.
    EXPECT_EQ(ColorRefToRgb565(Rgb(0xFA, 0x03, 0xFC)), 0xF81F) << "near-magenta converts to the key";
    EXPECT_EQ(XrgbToRgb565(0x00FF00FF), 0xF81F);
    EXPECT_EQ(Rgb565ToColorRef(0xFFFF), 0xFFFFFFu & 0xFFFFFF);
    EXPECT_EQ(Rgb565ToColorRef(0xF800), Rgb(0xFF, 0, 0));
    // Samples every seventh 16-bit value. Each must survive expanding and truncating, or a colour
    // read and written back would drift.
    for (std::uint32_t p = 0; p < 0x10000; p += 7) {
        ASSERT_EQ(ColorRefToRgb565(Rgb565ToColorRef(static_cast<std::uint16_t>(p))), p);
    }
}

TEST_F(GdiTest, ABitmapFileDrawsIntoASurfaceInTheDisplaysFormat) {
    const std::vector<std::uint32_t> pixels = {0x00FF00FF, 0x00123456, 0x00FFFFFF,
                                               0x00000000, 0x00FA05FC, 0x0080C040};
    const std::string path = Bmp("gdi_test.bmp", 3, 2, pixels);
    // Without LR_LOADFROMFILE the name means a resource in the module, so an existing path still
    // finds nothing.
    EXPECT_EQ(LoadImageA(GetModuleHandleA(nullptr), path.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION),
              nullptr)
        << "the program has no bitmap resources";
    BitmapHandle bitmap =
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr);
    BitmapRecord record;
    ASSERT_GT(GetObjectA(bitmap, &record), 0);
    EXPECT_EQ(record.width, 3);
    EXPECT_EQ(record.height, 2);

    DirectDrawSurface* surface = OffScreen(3, 2);
    DeviceContext memory = CreateCompatibleDC(nullptr);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(SelectObject(memory, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap stays";
    DeviceContext dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    EXPECT_TRUE(StretchBlt(dc, 0, 0, 3, 2, memory, 0, 0, 3, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 1, 0), Rgb565ToColorRef(XrgbToRgb565(0x00123456)));
    EXPECT_EQ(GetPixel(dc, 3, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, -1), CLR_INVALID);
    EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
    // The context goes first, since the bitmap cannot be deleted while it is selected.
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(bitmap));

    PixelPlane p = surface->Plane();
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The pixel 0x00FA05FC tests the edge of the key colour: its green 5 >> 2 is 1, so it
            // becomes 0xF83F and not 0xF81F.
            EXPECT_EQ(p.Row(y)[x], XrgbToRgb565(pixels[y * 3 + x])) << x << "," << y;
        }
    }
}

TEST_F(GdiTest, StretchBltScalesToTheDestinationAndStaysInside) {
    const std::string path = Bmp("gdi_stretch.bmp", 2, 1, {0x00FF0000, 0x000000FF});
    BitmapHandle bitmap =
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr);
    DirectDrawSurface* surface = OffScreen(4, 2);
    DeviceContext memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, bitmap);
    DeviceContext dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    EXPECT_TRUE(StretchBlt(dc, 0, 0, 4, 2, memory, 0, 0, 2, 1, SRCCOPY));
    // Only columns 2 and 3 of row 1 lie on the surface. The scale still comes from the full width
    // of 40, where each source pixel covers 20 columns, so both turn red. Scaling to the visible
    // part instead would leave column 3 blue.
    EXPECT_TRUE(StretchBlt(dc, 2, 1, 40, 40, memory, 0, 0, 2, 1, SRCCOPY))
        << "drawing past the edge is cut off";
    surface->ReleaseDC(dc);
    DeleteDC(memory);
    DeleteObject(bitmap);
    PixelPlane p = surface->Plane();
    EXPECT_EQ(p.Row(0)[0], 0xF800);
    EXPECT_EQ(p.Row(0)[1], 0xF800);
    EXPECT_EQ(p.Row(0)[2], 0x001F);
    EXPECT_EQ(p.Row(1)[3], 0xF800);
}

TEST_F(GdiTest, SetPixelWritesTheDisplaysConversionAndGetPixelReadsItBack) {
    DirectDrawSurface* surface = OffScreen(2, 2);
    DeviceContext dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    // The return value is the colour as stored, not as asked for: 0x13, 0x47 and 0x8B are cut to
    // 2, 17 and 17 before being expanded again.
    EXPECT_EQ(SetPixel(dc, 0, 0, Rgb(0x13, 0x47, 0x8B)),
              Rgb565ToColorRef(ColorRefToRgb565(Rgb(0x13, 0x47, 0x8B))));
    EXPECT_EQ(SetPixel(dc, 2, 0, 0), CLR_INVALID);
    const ColorRef read = GetPixel(dc, 0, 0);
    EXPECT_EQ(SetPixel(dc, 1, 1, read), read) << "a colour read back writes the same pixel";
    EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(surface->Plane().Row(0)[0], surface->Plane().Row(1)[1]);
    // The first release ended this context, so a second one is refused.
    EXPECT_EQ(surface->ReleaseDC(dc), DDERR_INVALIDPARAMS);
}

TEST_F(GdiTest, MissingOrDamagedFilesGiveNoBitmap) {
    EXPECT_EQ(
        LoadImageA(nullptr, "no/such/file.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION),
        nullptr);
    const std::string path = std::string(VELMORA2_BINARY_DIR) + "/gdi_damaged.bmp";
    files_.push_back(path);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // The signature is right, but 22 bytes are too few for the 54 bytes of headers.
    std::fputs("BM not really a bitmap", out);
    std::fclose(out);
    EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION),
              nullptr);
    BitmapRecord record;
    EXPECT_EQ(GetObjectA(nullptr, &record), 0);
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_FALSE(StretchBlt(nullptr, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, SRCCOPY));
}

TEST_F(GdiTest, ARefusedPictureIsNamedWithItsReason) {
    std::vector<std::string> said;
    SetProblemSink([&said](std::string_view line) { said.emplace_back(line); });
    const std::string damaged = std::string(VELMORA2_BINARY_DIR) + "/gdi_said_damaged.bmp";
    files_.push_back(damaged);
    std::FILE* out = std::fopen(damaged.c_str(), "wb");
    std::fputs("PK not a bitmap at all", out);
    std::fclose(out);
    EXPECT_EQ(LoadImageA(nullptr, "no/such/file.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, damaged.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    // The sink holds a reference to the local vector, so it must be removed before the test
    // returns.
    SetProblemSink({});
    EXPECT_EQ(said, (std::vector<std::string>{
                        "the picture no/such/file.bmp is refused: No such file or directory",
                        "the picture " + damaged + " is refused: not a BMP file",
                    }));
}

TEST_F(GdiTest, PicturesAreRefusedOnceTheyTogetherWouldBeOver24MPixels) {
    // The remembered sizes outlast a single test, so the count has to start from nothing here.
    ForgetPictureSizes();
    ForgetDecodedFiles();
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(WriteWideRleBmp("gdi_wide_" + std::to_string(i) + ".bmp", 2048)); // 8 M pixels
        files_.push_back(paths.back());
    }
    auto load = [](const std::string& path) {
        return LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    };
    // Each picture has 4096 x 2048 = 8,388,608 pixels, so three make exactly 24 x 1024 x 1024 and
    // are still accepted. Deleting each bitmap at once shows that the total counts files loaded,
    // not bitmaps alive.
    for (int i = 0; i < 3; ++i) {
        BitmapHandle b = load(paths[static_cast<std::size_t>(i)]);
        ASSERT_NE(b, nullptr) << i;
        DeleteObject(b);
    }
    EXPECT_EQ(load(paths[3]), nullptr) << "a fourth file takes them past 24 M pixels";
    BitmapHandle again = load(paths[0]);
    EXPECT_NE(again, nullptr) << "a file loaded again counts once";
    DeleteObject(again);
    ForgetPictureSizes();
    BitmapHandle fourth = load(paths[3]);
    EXPECT_NE(fourth, nullptr);
    DeleteObject(fourth);
    // Leaves no total behind that could make a later test's load fail.
    ForgetPictureSizes();
}

TEST_F(GdiTest, SameSizeCopiesLandPixelForPixelAndAreCutAtEitherPicturesEdge) {
    // 20 x 3 distinct colours: long enough rows for the widest moves.
    std::vector<std::uint32_t> pixels(20 * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The mask clears the top byte once the growing value passes 24 bits.
        pixels[i] = static_cast<std::uint32_t>(0x00102030u + 0x00091B2Du * i) & 0x00FFFFFFu;
    }
    const std::string path = Bmp("gdi_rows.bmp", 20, 3, pixels);
    struct Case {
        std::int32_t x, y, w, h, sourceX, sourceY;
    };
    const Case cases[] = {
        {0, 0, 20, 3, 0, 0},   // the whole picture
        {-5, -1, 20, 3, 0, 0}, // hanging over the top-left corner
        {10, 2, 20, 3, 0, 0},  // past the right and bottom edges
        {3, 1, 8, 2, 4, 1},    // a piece of the picture
        {0, 0, 20, 3, 15, 2},  // a source rectangle reaching past the picture
    };
    BitmapHandle bitmap =
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr);
    DeviceContext memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, bitmap);
    for (const Case& c : cases) {
        DirectDrawSurface* surface = OffScreen(24, 4);
        // Taken before GetDC and read after ReleaseDC, so the test relies on the pixels staying in
        // place.
        PixelPlane p = surface->Plane();
        for (int y = 0; y < 4; ++y) {
            // Marks every pixel as untouched, so a write outside the clipped rectangle shows up as
            // well as a missing one.
            std::fill(p.Row(y), p.Row(y) + 24, 0xBEEF);
        }
        DeviceContext dc = nullptr;
        ASSERT_EQ(surface->GetDC(&dc), DD_OK);
        EXPECT_TRUE(StretchBlt(dc, c.x, c.y, c.w, c.h, memory, c.sourceX, c.sourceY, c.w, c.h, SRCCOPY));
        surface->ReleaseDC(dc);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 24; ++x) {
                // Works back from a surface pixel to its picture pixel: with x = -5 and y = -1,
                // surface pixel 0,0 must hold picture pixel 5,1.
                const int sx = c.sourceX + x - c.x;
                const int sy = c.sourceY + y - c.y;
                // The source needs no lower bound, because the offsets in the table are not
                // negative and x >= c.x keeps sx at or above them. With the source at 15,2 just
                // five pixels of one row are drawn.
                const bool drawn =
                    x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && sx < 20 && sy < 3;
                // The picture is indexed only when drawn is true, which keeps sx and sy inside 20
                // x 3.
                const std::uint16_t want = drawn ? XrgbToRgb565(pixels[sy * 20 + sx]) : 0xBEEF;
                ASSERT_EQ(p.Row(y)[x], want) << "case at " << c.x << "," << c.y << " pixel " << x << "," << y;
            }
        }
        surface->Release();
    }
    DeleteDC(memory);
    DeleteObject(bitmap);
}

TEST_F(GdiTest, AFileLoadedAgainIsTheFileAsItIsNow) {
    ForgetDecodedFiles();
    const std::string path = Bmp("gdi_again.bmp", 2, 1, {0x00FF0000, 0x0000FF00});
    auto firstPixel = [&]() -> std::uint32_t {
        BitmapHandle b =
            LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
        if (b == nullptr) {
            // Stands for no bitmap; the pixels written here have a zero top byte, so none can
            // equal it.
            return 0xFFFFFFFFu;
        }
        const std::uint32_t p = b->Pixels()[0];
        DeleteObject(b);
        return p;
    };
    EXPECT_EQ(firstPixel(), 0x00FF0000u);
    EXPECT_EQ(firstPixel(), 0x00FF0000u);
    // Rewritten at once with the same size: the new picture, not the one kept.
    WriteBmp("gdi_again.bmp", 2, 1, {0x000000FF, 0x0000FF00});
    EXPECT_EQ(firstPixel(), 0x000000FFu);
    std::remove(path.c_str());
    EXPECT_EQ(firstPixel(), 0xFFFFFFFFu) << "a file gone is no bitmap, kept or not";
}

TEST_F(GdiTest, DrawingOnABitmapLeavesTheOthersOfItsFileAlone) {
    ForgetDecodedFiles();
    const std::string path = Bmp("gdi_shared.bmp", 2, 1, {0x00FF0000, 0x0000FF00});
    auto load = [&] {
        return LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    };
    // Both are loaded before the drawing, so storage shared between them would show the change in
    // the second.
    BitmapHandle first = load();
    BitmapHandle second = load();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    DeviceContext memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, first);
    EXPECT_EQ(SetPixel(memory, 0, 0, Rgb(0, 0, 0xFF)), Rgb(0, 0, 0xFF));
    DeleteDC(memory);
    // A ColorRef has red in its low byte while these pixels have blue there, so Rgb(0, 0, 0xFF) is
    // stored as 0x000000FF.
    EXPECT_EQ(first->Pixels()[0], 0x000000FFu);
    EXPECT_EQ(second->Pixels()[0], 0x00FF0000u) << "the other bitmap of the file";
    // Loaded after the drawing, to show that the kept copy of the file was not painted on either.
    BitmapHandle third = load();
    EXPECT_EQ(third->Pixels()[0], 0x00FF0000u) << "and the file loaded again";
    DeleteObject(first);
    DeleteObject(second);
    DeleteObject(third);
    ForgetDecodedFiles();
}
