/*
 * Checks frame pacing on a simulated clock and picture output by the pixels that reach a window's
 * surface. The pacing tests move time on by hand, so minutes of frames need no real waiting. The
 * picture tests give an SdlDisplay on a hidden window 16-bit frames of 800x600, then read the
 * surface back through ReadRgb. In each of them the display is closed or destroyed before its
 * window.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pixels/pixel_format.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_gpu_probe.h"

using platform::sdl::FramePacer;
using platform::sdl::PresentPath;
using platform::sdl::SdlDisplay;

namespace {

// The times are passed in by hand. A rate of 0 falls back to 60 Hz, and the first present only
// sets the starting point. One that returns 1 ms later must wait out the rest of the 16.67 ms
// period, about 15.67 ms; Waited then tells the pacer when that wait ended.
TEST(FramePacer, PresentsThatComeBackAtOnceAreHeldToTheRefresh) {
    FramePacer pacer;
    pacer.SetRefreshRate(0);
    EXPECT_DOUBLE_EQ(pacer.PeriodSeconds(), 1.0 / 60.0);
    EXPECT_EQ(pacer.DelayAfterPresent(10.0), 0.0);
    EXPECT_NEAR(pacer.DelayAfterPresent(10.001), 1.0 / 60.0 - 0.001, 1e-9);
    pacer.Waited(10.0 + 1.0 / 60.0);
    // A present that waited for the display itself needs nothing more.
    EXPECT_EQ(pacer.DelayAfterPresent(10.0 + 2.0 / 60.0), 0.0);
    pacer.SetRefreshRate(144);
    EXPECT_DOUBLE_EQ(pacer.PeriodSeconds(), 1.0 / 144.0);
}

// A clock whose sleeps end late, as a loaded machine's do (long ones later
// than short ones), and whose every reading costs a little time.
class LateWakingClock final : public FramePacer::Clock {
  public:
    // Since each reading moves time on by 2 microseconds, a loop that polls the clock reaches its
    // deadline.
    double Now() override { return now += 2e-6; }
    // A sleep of 1 ms or more ends 0.4 ms late, a shorter one 0.03 ms late. A pacer that slept the
    // whole wait in one go would overshoot.
    void Sleep(double seconds) override {
        now += seconds + (seconds >= 0.001 ? 0.0004 : 0.00003);
        ++sleeps;
    }
    double now = 100.0;
    int sleeps = 0;
};

TEST(FramePacer, HoldsPresentsThatComeBackAtOnceToExactlyTheRefreshRate) {
    struct Case {
        int hz;
        bool presentsWait;
        double workSeconds; // drawing and presenting one frame
    };
    // The work always fits the period, but sometimes barely: at 60 Hz, 15.5 ms of work leaves
    // about 1.2 ms to wait.
    const Case cases[] = {
        {60, true, 0.004},   {60, false, 0.015}, {144, true, 0.003},
        {75, false, 0.0005}, {60, true, 0.0155}, // vsync asked for, and ignored by the driver
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hz) + " Hz, work " + std::to_string(c.workSeconds));
        FramePacer pacer;
        pacer.SetRefreshRate(c.hz);
        pacer.SetPresentsWait(c.presentsWait);
        LateWakingClock clock;
        // Five seconds of frames go by unmeasured, so the pacer has settled before the count
        // starts.
        for (int i = 0; i < 5 * c.hz; ++i) {
            clock.now += c.workSeconds;
            pacer.Pace(clock);
        }
        const double start = clock.now;
        const int sleepsBefore = clock.sleeps;
        const int frames = 10 * c.hz;
        int early = 0;
        for (int i = 1; i <= frames; ++i) {
            clock.now += c.workSeconds;
            pacer.Pace(clock);
            // Frame i may not end before start + i / hz, give or take 20 microseconds. Counting
            // each frame catches early ones that a correct total would hide.
            early += clock.now < start + i / static_cast<double>(c.hz) - 2e-5 ? 1 : 0;
        }
        // The error allowed over the whole 10 s is half a period, 8.3 ms at 60 Hz, so not even one
        // frame may be gained or lost.
        EXPECT_NEAR(clock.now - start, 10.0, 0.5 / c.hz) << "10 s of refreshes";
        EXPECT_EQ(early, 0) << "frames that began before their refresh";
        // Each wake-up costs the processor a switch: a wait is two sleeps at most.
        EXPECT_LE(clock.sleeps - sleepsBefore, 2 * frames);
    }
}

TEST(FramePacer, PresentsThatWaitForTheDisplayMissNoRefresh) {
    // A display of 60.4 Hz that says 60, whose presents return at its
    // refreshes: a little faster than the pacer's own count.
    const double refresh = 1.0 / 60.4;
    // Held strictly to 60 Hz, 6000 frames would take 100 s, but this display shows them in about
    // 99.34 s. The pacer has to follow the presents, or it would fall some 40 refreshes behind.
    FramePacer pacer;
    pacer.SetRefreshRate(60);
    pacer.SetPresentsWait(true);
    LateWakingClock clock;
    clock.now = 0.0;
    const int frames = 6000;
    for (int i = 1; i <= frames; ++i) {
        clock.now += 0.005;
        // Rounds up to the next refresh: from 5 ms, the first present returns at 16.56 ms plus 0.1
        // ms.
        clock.now = std::ceil(clock.now / refresh) * refresh + 0.0001; // the present waits
        pacer.Pace(clock);
    }
    // One missed refresh would shift the end by a whole period, twice what is allowed.
    EXPECT_NEAR(clock.now, frames * refresh, refresh / 2) << "no refresh missed in 100 s";
}

// SDL's in-memory video driver: both paths end in the window's surface,
// which the test reads back.
class SdlVideo : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

// Four quarters of pure red, green, blue and a grey whose bits do not all repeat.
constexpr std::uint16_t kQuarters[4] = {0xF800, 0x07E0, 0x001F, 0x8410};
// The same colours with 5 and 6 bits widened to 8 by repeating the top bits. In the grey, red and
// blue are 16 of 31, giving 128 + 4 = 0x84, while green is 32 of 63, giving 128 + 2 = 0x82.
constexpr std::uint32_t kQuarterRgb[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x848284};

// The lower half adds 2 to the index and the right half adds 1: red and green above, blue and grey
// below.
std::vector<std::uint16_t> Quarters() {
    std::vector<std::uint16_t> picture(800 * 600);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            picture[static_cast<std::size_t>(y * 800 + x)] =
                kQuarters[(y >= 300 ? 2 : 0) + (x >= 400 ? 1 : 0)];
        }
    }
    return picture;
}

// Returns 0xRRGGBB whatever the surface's format, as SDL_GetRGB does the unpacking. Rows are found
// by the pitch, which counts bytes and can be more than the pixels need.
std::uint32_t ReadRgb(SDL_Surface* surface, int x, int y) {
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    Uint32 pixel = 0;
    std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
}

// The right and bottom edges are exclusive. For 1280x1024 the scale is 1.6, so the picture is
// 1280x960 and the 64 rows left over make bars of 32: top 32, bottom 992.
struct WindowCase {
    PresentPath path;
    int width, height;
    int left, top, right, bottom; // where the picture must land
};

// GoogleTest finds this by the argument's type and prints it for the parameter instead of raw
// bytes.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

class PresentInto : public SdlVideo, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(PresentInto, ShowsThePictureScaledWithItsAspectAndBlackBars) {
    const WindowCase c = GetParam();
    SDL_Window* window = SDL_CreateWindow("display", 0, 0, c.width, c.height, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The inner scope destroys the display while its window still exists.
        SdlDisplay display(window, c.path);
        ASSERT_EQ(display.Open(800, 600), platform::DD_OK) << SDL_GetError();
        EXPECT_EQ(display.Path(), c.path);
        const auto picture = Quarters();
        display.Present(platform::Frame{picture.data(), 800, 600, 800});
        EXPECT_EQ(display.FramesShown(), 1u);
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        const int w = c.right - c.left;
        const int h = c.bottom - c.top;
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::uint32_t got = ReadRgb(surface, x, y);
                // The bars must be exactly black, right up to the picture's edge.
                if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) {
                    wrong += got != 0;
                    continue;
                }
                // Away from the quarters' edges, where rounding may pick either side.
                const int px = (x - c.left) * 800 / w;
                // Maps a screen pixel back to the picture. In the 1280x1024 window, row 512 gives
                // (512 - 32) * 600 / 960 = 300, which lies on an edge and is skipped below.
                const int py = (y - c.top) * 600 / h;
                if (std::abs(px - 400) < 3 || std::abs(py - 300) < 3) {
                    continue;
                }
                wrong += got != kQuarterRgb[(py >= 300 ? 2 : 0) + (px >= 400 ? 1 : 0)];
            }
        }
        EXPECT_EQ(wrong, 0);
        display.Close();
        display.Present(platform::Frame{picture.data(), 800, 600, 800});
        EXPECT_EQ(display.FramesShown(), 1u) << "nothing is shown once closed";
    }
    SDL_DestroyWindow(window);
}

// Covers an exact fit, bars at the sides, bars above and below, and enlargement together with
// bars.
INSTANTIATE_TEST_SUITE_P(
    Windows, PresentInto,
    ::testing::Values(WindowCase{PresentPath::WindowSurface, 800, 600, 0, 0, 800, 600},
                      WindowCase{PresentPath::WindowSurface, 1000, 600, 100, 0, 900, 600},
                      WindowCase{PresentPath::WindowSurface, 800, 700, 0, 50, 800, 650},
                      WindowCase{PresentPath::WindowSurface, 1280, 1024, 0, 32, 1280, 992},
                      WindowCase{PresentPath::Renderer, 800, 600, 0, 0, 800, 600},
                      WindowCase{PresentPath::Renderer, 1000, 600, 100, 0, 900, 600},
                      WindowCase{PresentPath::Renderer, 1280, 1024, 0, 32, 1280, 992}),
    [](const auto& info) {
        // Test names must be unique and may hold only letters, digits and underscores, so the path
        // is part of the name, as in Renderer1000x600.
        return std::string(info.param.path == PresentPath::Renderer ? "Renderer" : "Surface") +
               std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

// A type of its own, so that this test gets its own list of windows.
class EvenScaling : public SdlVideo, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(EvenScaling, EveryColumnOfThePictureIsAsWideOnTheScreen) {
    // One white column in four: the light of each, summed along a screen row
    // between its black neighbours, is the width it covers. Nearest pixels
    // would make some a screen pixel narrower than others.
    const WindowCase c = GetParam();
    SDL_Window* window = SDL_CreateWindow("display", 0, 0, c.width, c.height, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        SdlDisplay display(window, c.path);
        ASSERT_EQ(display.Open(800, 600), platform::DD_OK) << SDL_GetError();
        std::vector<std::uint16_t> picture(800 * 600, 0);
        for (std::size_t i = 1; i < picture.size(); i += 4) {
            picture[i] = 0xFFFF;
        }
        display.Present(platform::Frame{picture.data(), 800, 600, 800});
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        const int w = c.right - c.left;
        const double wide = w / 800.0;
        std::vector<double> covered(200, 0.0);
        for (int x = c.left; x < c.right; ++x) {
            // Groups picture columns in fours around each white one: columns 3 to 6 give 1, the
            // group of white column 5. The last column, 799, would give 200 and is clamped to 199;
            // it is black, so it adds next to nothing.
            const auto column = static_cast<std::size_t>((x - c.left) * 800 / w + 1) / 4;
            // White has equal channels, so green alone serves as the brightness, from 0 to 1.
            covered[std::min<std::size_t>(column, 199)] +=
                (ReadRgb(surface, x, c.height / 2) >> 8 & 0xFF) / 255.0;
        }
        for (std::size_t i = 0; i < covered.size(); ++i) {
            // At a scale of 1.8, nearest pixels would make columns 1 or 2 wide, and the narrow
            // ones would miss by 0.8.
            ASSERT_NEAR(covered[i], wide, 0.25) << "column " << 4 * i + 1;
        }
    }
    SDL_DestroyWindow(window);
}

// Scales of 1.8 and 2.2, neither a whole number, with windows of the picture's own shape so that
// no bars appear.
INSTANTIATE_TEST_SUITE_P(
    Windows, EvenScaling,
    ::testing::Values(WindowCase{PresentPath::WindowSurface, 1440, 1080, 0, 0, 1440, 1080},
                      WindowCase{PresentPath::WindowSurface, 1760, 1320, 0, 0, 1760, 1320},
                      WindowCase{PresentPath::Renderer, 1440, 1080, 0, 0, 1440, 1080},
                      WindowCase{PresentPath::Renderer, 1760, 1320, 0, 0, 1760, 1320}),
    [](const auto& info) {
        return std::string(info.param.path == PresentPath::Renderer ? "Renderer" : "Surface") +
               std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

TEST_F(SdlVideo, EveryPixelValueReachesTheWindowAsTheDisplayExpandsIt) {
    SDL_Window* window = SDL_CreateWindow("display", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    for (PresentPath path : {PresentPath::WindowSurface, PresentPath::Renderer}) {
        SdlDisplay display(window, path);
        ASSERT_EQ(display.Open(800, 600), platform::DD_OK) << SDL_GetError();
        // Every 16-bit value, and more, each at a place of its own.
        std::vector<std::uint16_t> picture(800 * 600);
        for (std::size_t i = 0; i < picture.size(); ++i) {
            // As 7 is odd, multiplying by it modulo 65536 repeats no value within 65536 steps, so
            // the 480000 pixels hold them all.
            picture[i] = static_cast<std::uint16_t>(i * 7);
        }
        display.Present(platform::Frame{picture.data(), 800, 600, 800});
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        int wrong = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                const std::uint16_t p = picture[static_cast<std::size_t>(y * 800 + x)];
                wrong += ReadRgb(surface, x, y) != platform::Rgb565ToXrgb(p);
            }
        }
        EXPECT_EQ(wrong, 0) << (path == PresentPath::Renderer ? "renderer" : "window surface");

        // A few rows change: the window shows the new picture whole.
        for (int y : {10, 11, 12, 300, 599}) {
            // Flipping bits with a nonzero mask changes each pixel it touches. The rows include
            // neighbours, a lone one and the very last.
            for (int x = 0; x < 800; x += 3) {
                picture[static_cast<std::size_t>(y * 800 + x)] ^= 0x5A5A;
            }
        }
        display.Present(platform::Frame{picture.data(), 800, 600, 800});
        wrong = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                const std::uint16_t p = picture[static_cast<std::size_t>(y * 800 + x)];
                wrong += ReadRgb(surface, x, y) != platform::Rgb565ToXrgb(p);
            }
        }
        EXPECT_EQ(wrong, 0) << "after a change, "
                            << (path == PresentPath::Renderer ? "renderer" : "window surface");
    }
    SDL_DestroyWindow(window);
}

TEST_F(SdlVideo, SoftwareOnlyDesktopsGetTheWindowSurface) {
    SDL_Window* window = SDL_CreateWindow("display", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // The dummy driver counts as software only, so a display made without a path has to choose the
    // window surface and create no renderer.
    EXPECT_TRUE(platform::sdl::OnlySoftwareDrawing(window));
    SdlDisplay display(window);
    ASSERT_EQ(display.Open(800, 600), platform::DD_OK) << SDL_GetError();
    EXPECT_EQ(display.Path(), PresentPath::WindowSurface);
    EXPECT_EQ(display.Renderer(), nullptr);
    display.Close();
    SDL_DestroyWindow(window);
}

TEST_F(SdlVideo, AnUncoveredWindowGetsTheWholePictureAgain) {
    SDL_Window* window = SDL_CreateWindow("display", 0, 0, 1000, 600, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SdlDisplay display(window, PresentPath::WindowSurface);
    ASSERT_EQ(display.Open(800, 600), platform::DD_OK) << SDL_GetError();
    const auto picture = Quarters();
    display.Present(platform::Frame{picture.data(), 800, 600, 800});
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    // What the desktop lost while the window was covered.
    for (int y = 0; y < surface->h; ++y) {
        // Fills the surface with a grey that is neither the bars' black nor a colour of the
        // picture, so anything left unpainted shows.
        std::memset(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch, 0x55,
                    static_cast<std::size_t>(surface->w) * surface->format->BytesPerPixel);
    }
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&exposed);
    // The picture is the same as before, so a display that redrew only changed rows would leave
    // the grey in place.
    display.Present(platform::Frame{picture.data(), 800, 600, 800});
    EXPECT_EQ(ReadRgb(surface, 50, 300), 0u) << "the bar";
    // The picture starts at x = 100, so 150 is its column 50, in the red quarter, and 850 is
    // column 750, in the grey one.
    EXPECT_EQ(ReadRgb(surface, 150, 100), kQuarterRgb[0]);
    EXPECT_EQ(ReadRgb(surface, 850, 500), kQuarterRgb[3]);
    display.Close();
    SDL_DestroyWindow(window);
}

} // namespace
