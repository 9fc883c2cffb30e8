#pragma once
// A fresh game at program start on a virtual clock, with the audio recorded.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/game_state.h"
#include "core/play.h"
#include "core/sprites.h"
#include "platform/services/clock.h"
#include "platform/services/window.h"
#include "shell/main_window.h"
#include "tests/core/audio_recorder.h"

struct Keys {
    int up = 0;
    int down = 0;
    int fire = 0;
    int enter = 0;
};

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The machine has been up a while, as any real one has when the game starts.
        clock.SetMultimediaStart(1'000'000);
        clock.SetTickStart(1'000'000);
        platform::SetClockSource(&clock);
        platform::ResetWindowSystem();
        mainWindow = nullptr;
        ResetGameVariables();
        InitSprites();
        audio_recorder::Clear();
    }
    void TearDown() override {
        platform::SetClockSource(nullptr);
        platform::ResetWindowSystem();
        mainWindow = nullptr;
        ResetGameVariables();
    }

    // Program start again, on a new clock: for tables of cases.
    void Restart() {
        clock = platform::VirtualClock{};
        SetUp();
    }

    // One frame update after ms milliseconds of virtual time.
    void Update(std::uint64_t ms, Keys keys = {}) {
        clock.AdvanceMilliseconds(ms);
        UpdateGame(0, 0, keys.up, keys.down, keys.fire, keys.enter);
    }

    // The game as a new game from the menu leaves it, with the intro caption
    // already over and the frame timing at rest (deltas of 0 move nothing).
    void StartPlaying() {
        gameState = STATE_PLAYING;
        levelIntroPending = 0;
        sprites[SLOT_TITLE].visible = 0;
        sprites[SLOT_MENU_CURSOR].visible = 0;
        Update(0);
        audio_recorder::Clear();
    }

    Sprite& plane = sprites[SLOT_PLANE];
    Sprite& bomb = sprites[SLOT_BOMB];
    platform::VirtualClock clock;
};
