/*
 * Checks the frame pacer's arithmetic on times passed in by hand, and an SdlDisplay that presents
 * 800x600 frames to a wider hidden window. The display is judged by its logical size and its count
 * of frames, not by pixels.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/sdl/sdl_display.h"

using platform::sdl::FramePacer;
using platform::sdl::SdlDisplay;

TEST(FramePacer, PresentsThatComeBackAtOnceAreHeldToTheRefresh) {
    FramePacer pacer;
    pacer.SetRefreshRate(0);
    EXPECT_DOUBLE_EQ(pacer.PeriodSeconds(), 1.0 / 60.0);
    // The first present has nothing to be measured against, so it needs no delay.
    EXPECT_EQ(pacer.DelayAfterPresent(10.0), 0.0);
    EXPECT_NEAR(pacer.DelayAfterPresent(10.001), 1.0 / 60.0 - 0.001, 1e-9);
    pacer.Waited(10.0 + 1.0 / 60.0);
    // A present that waited for the display itself needs nothing more.
    EXPECT_EQ(pacer.DelayAfterPresent(10.0 + 2.0 / 60.0), 0.0);
    pacer.SetRefreshRate(144);
    EXPECT_DOUBLE_EQ(pacer.PeriodSeconds(), 1.0 / 144.0);
}

TEST(SdlDisplay, ShowsTheFlippedPictureScaledIntoTheWindow) {
    // Without an X display the in-memory driver is used. The final 0 keeps a driver already named
    // in the environment, and SDL reads the choice when video starts.
    if (std::getenv("DISPLAY") == nullptr) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
    }
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("display", 0, 0, 1000, 600, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        SdlDisplay display(window);
        ASSERT_EQ(display.Open(800, 600), platform::DD_OK) << SDL_GetError();
        int w = 0;
        int h = 0;
        SDL_RenderGetLogicalSize(display.Renderer(), &w, &h);
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 600);
        std::vector<std::uint16_t> picture(800 * 600, 0xF800);
        display.Present(platform::Frame{picture.data(), 800, 600, 800});
        display.Present(platform::Frame{picture.data(), 800, 600, 800});
        EXPECT_EQ(display.FramesShown(), 2u);
        display.Close();
        // A present after Close must leave the count alone.
        display.Present(platform::Frame{picture.data(), 800, 600, 800});
        EXPECT_EQ(display.FramesShown(), 2u) << "nothing is shown once closed";
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
