/*
 * Takes InitGraphics through a good start, injected failures and bad picture files, then checks
 * what it leaves behind: the return code, message boxes, log lines, the window and the DirectDraw
 * objects still alive. InjectFailure names an operation and which of its coming calls fails, so it
 * has to be armed before the start it is meant for. The failed starts end in ExpectAllReleased,
 * which looks at the global pointers and sprite slots that InitGraphics and ReleaseGraphics share.
 */
#include "graphics_test.h"
#include "platform/support/text.h"

using namespace platform;
using namespace platform::literals;

namespace {

struct StartFailure {
    const char* operation;
    // Counted from 1 among the calls of this operation: for CreateSurface, call 1 is the primary
    // surface and call 2 the first picture.
    int nth;
    // In the order shown, the specific failure before the general one; the error lines of the log
    // must match the same list.
    std::vector<std::string> boxes;
    std::optional<HResult> code; // what InitGraphics returns, when not the injected usual failure
};

// The step that fails, as ctest lists the case.
void PrintTo(const StartFailure& f, std::ostream* os) {
    *os << f.operation << " call " << f.nth;
}

// GraphicsTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StartFailureTest : public GraphicsTest, public ::testing::WithParamInterface<StartFailure> {};

// Pointers and object count are checked together: a cleared pointer can still hide a leaked
// object, and a count of zero says nothing about pointers left dangling.
void ExpectAllReleased() {
    EXPECT_EQ(directDraw, nullptr);
    EXPECT_EQ(LiveDirectDrawObjects(), 0);
    for (const Sprite& s : sprites) {
        EXPECT_EQ(s.surface, nullptr);
    }
}

} // namespace

TEST_F(GraphicsTest, ASuccessfulStartLogsItsFourSteps) {
    ResetLog();
    ASSERT_EQ(InitGraphics(mainWindow), 0);
    // The whole list is compared, so an extra, missing or reordered line fails too.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "Создан главный DirectDraw объект"_cp1251, "Устанавливлен экслюзивный режим"_cp1251,
                  std::string("Устанавлен видеорежим"_cp1251) + " 800 600 16",
                  "Создание графических поверхностей и графических объектов завершено"_cp1251}));
    EXPECT_TRUE(boxes_->Boxes().empty());
    EXPECT_TRUE(IsWindow(mainWindow));
    EXPECT_TRUE(display_->IsOpen());
    ASSERT_NE(backBuffer, nullptr);
    EXPECT_EQ(backBuffer->Clipper(), clipper);
    EXPECT_EQ(clipper->Window(), mainWindow);
    EXPECT_EQ(primarySurface->BackBuffer(), backBuffer);
}

TEST_P(StartFailureTest, ReportsInOrderReleasesEverythingAndHandsTheFailureOn) {
    const StartFailure& f = GetParam();
    ResetLog();
    InjectFailure(f.operation, f.nth, DDERR_GENERIC);
    const HResult result = InitGraphics(mainWindow);
    // The injected code comes back unchanged, except where loading a picture failed: those cases
    // list E_FAIL.
    EXPECT_EQ(result, f.code.value_or(DDERR_GENERIC));
    EXPECT_EQ(BoxTexts(), f.boxes);
    for (const auto& b : boxes_->Boxes()) {
        EXPECT_EQ(b.title, "Velmora 2");
        EXPECT_EQ(b.style, MB_OK);
    }
    EXPECT_FALSE(IsWindow(mainWindow));
    ExpectAllReleased();
    std::vector<std::string> errors;
    for (const std::string& line : LogLines()) {
        // rfind with position 0 matches only at the start of the line. Cutting the prefix off
        // leaves the text of the box, such as "Set Clipper FAILED".
        if (line.rfind("Ошибка!!! "_cp1251, 0) == 0) {
            errors.push_back(line.substr(std::string("Ошибка!!! "_cp1251).size()));
        }
    }
    EXPECT_EQ(errors, f.boxes);
}

// SetHWnd is the one step without a box of its own, so only the general box appears.
INSTANTIATE_TEST_SUITE_P(
    EachStep, StartFailureTest,
    ::testing::Values(
        StartFailure{"DirectDrawCreateEx", 1, {"DirectDrawCreateEx FAILED"}, {}},
        StartFailure{"SetCooperativeLevel", 1, {"SetCooperativeLevel FAILED"}, {}},
        StartFailure{"SetDisplayMode", 1, {"SetDisplayMode FAILED"}, {}},
        StartFailure{"CreateSurface", 1, {"CreatePrimarySurface FAILED", "CreateSurface FAILED"}, {}},
        StartFailure{"GetAttachedSurface", 1, {"GetAttachedSurface FAILED", "CreateSurface FAILED"}, {}},
        StartFailure{"CreateClipper", 1, {"Create Clipper FAILED", "CreateSurface FAILED"}, {}},
        StartFailure{"SetHWnd", 1, {"CreateSurface FAILED"}, {}},
        StartFailure{"SetClipper", 1, {"Set Clipper FAILED", "CreateSurface FAILED"}, {}},
        StartFailure{"CreateSurface", 2, {"DDLoadBitmap FAILED", "CreateSurface FAILED"}, E_FAIL},
        StartFailure{"CreateSurface", 33, {"DDLoadBitmap FAILED", "CreateSurface FAILED"}, E_FAIL},
        StartFailure{"LoadImageA", 2, {"DDLoadBitmap FAILED", "CreateSurface FAILED"}, E_FAIL}),
    [](const ::testing::TestParamInfo<StartFailure>& info) {
        // GoogleTest accepts only letters, digits and underscores here and needs unique names; the
        // call number keeps CreateSurface_2 and CreateSurface_33 apart.
        return std::string(info.param.operation) + "_" + std::to_string(info.param.nth);
    });

namespace {
// A DATA folder of its own, with one picture missing.
class MissingBitmapTest : public GraphicsTest {
  protected:
    // Each test copies the pictures into work_ itself, so it can remove or overwrite one without
    // touching the run folder.
    bool LinkData() const override { return false; }
};
} // namespace

TEST_F(MissingBitmapTest, AMissingPictureStopsTheStartAtItsSlot) {
    namespace fs = std::filesystem;
    fs::copy(fs::path(VELMORA2_RUN_DIR) / "DATA", work_ / "DATA", fs::copy_options::recursive);
    fs::remove(work_ / "DATA" / "BASIC" / "on.bmp");
    // Surfaces are counted to see where the start stopped: the chain and slots 0 to 28.
    InjectFailure("CreateSurface", 31, DDERR_GENERIC);
    // The boxes and the code would be the same if the injected failure had struck, so the probe
    // below has to tell the two apart.
    EXPECT_EQ(InitGraphics(mainWindow), E_FAIL);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"DDLoadBitmap FAILED", "CreateSurface FAILED"}));
    ExpectAllReleased();

    DirectDraw* probe = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(&probe), DD_OK);
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.caps.caps = DDSCAPS_OFFSCREENPLAIN;
    desc.width = desc.height = 4;
    DirectDrawSurface* next = nullptr;
    // The failure armed for call 31 is still waiting, so this call meets it. Had the start made
    // fewer surfaces or more, the probe's call would succeed.
    EXPECT_EQ(probe->CreateSurface(desc, &next), DDERR_GENERIC) << "30 surfaces were made before the stop";
    probe->Release();
}

// A picture too small for its slot's frames is refused like a missing one:
// every blit of it would fail and the screen would stand still.
TEST_F(MissingBitmapTest, APictureSmallerThanItsFramesStopsTheStartAtItsSlot) {
    namespace fs = std::filesystem;
    fs::copy(fs::path(VELMORA2_RUN_DIR) / "DATA", work_ / "DATA", fs::copy_options::recursive);
    // An 8 x 8 picture of 24 bits a pixel, where the sound-on label belongs.
    std::vector<std::uint8_t> bmp = {'B', 'M', 54 + 192, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                                     0,   0,   0,        8, 0, 0, 0, 8, 0, 0, 0,  1, 0, 24, 0};
    // The list above holds the first 30 bytes. A row is 8 * 3 = 24 bytes, already a multiple of 4,
    // so it needs no padding and the pixels take 192 bytes.
    bmp.resize(54 + 8 * 8 * 3, 0x40);
    // The resize also filled bytes 30 to 53 with 0x40, but they still belong to the header.
    std::fill(bmp.begin() + 30, bmp.begin() + 54, 0);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // InitGraphics reads it.
    std::ofstream(work_ / "DATA" / "BASIC" / "on.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    EXPECT_EQ(InitGraphics(mainWindow), E_FAIL);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"DDLoadBitmap FAILED", "CreateSurface FAILED"}));
    ExpectAllReleased();
}

TEST_F(GraphicsTest, ReleasingGraphicsTwiceOrBeforeStartDoesNothing) {
    ReleaseGraphics();
    ASSERT_EQ(InitGraphics(mainWindow), 0);
    ReleaseGraphics();
    ExpectAllReleased();
    EXPECT_FALSE(display_->IsOpen());
    ReleaseGraphics();
    ExpectAllReleased();
}
