/*
 * Drives the title, options and credits screens through Update with chosen keys and elapsed time,
 * then reads the shared game variables, sprite slots and recorded audio. A key that acts shuts a
 * gate for a little over 200 ms, so tests wait 300 ms between separate presses and use shorter
 * times to show a held key being ignored. HandleEscape works outside Update and returns to the
 * title. Tests that go on into play call GenerateCity after the update, because a new attempt
 * leaves its city pending.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_cues.h"
#include "core/city.h"
#include "tests/core/core_test.h"

namespace {

using audio_recorder::Calls;
using audio_recorder::Effects;
using audio_recorder::Songs;
using Strings = std::vector<std::string>;

class MenuTest : public CoreTest {
  protected:
    // Enter on a title row, from the title screen with the gate open.
    void Choose(std::int32_t row) {
        // Sets the row directly, so no arrow press shuts the gate or adds a sound.
        menuSelection = row;
        Update(300, {.enter = 1});
        // A keyless update lets 300 ms pass, so the caller's next key finds the gate open.
        Update(300);
    }
    bool Visible(std::int32_t slot) const { return sprites[slot].visible == 1; }
};

TEST_F(MenuTest, TheFirstKeyActsAtOnceAndUpWrapsToExit) {
    Update(0, {.up = 1});
    // Row 0 is the top of four, so one step up lands on row 3, at y 233 + 141 = 374.
    EXPECT_EQ(menuSelection, 3);
    EXPECT_EQ(sprites[SLOT_MENU_CURSOR].y, 233 + 47 * 3);
    EXPECT_EQ(Effects(), std::vector<int>{SOUND_BUTTON});
    Update(300, {.down = 1});
    EXPECT_EQ(menuSelection, 0);
    EXPECT_EQ(sprites[SLOT_MENU_CURSOR].y, 233);
}

TEST_F(MenuTest, AHeldArrowStepsOnlyAfterTheGateHasBeenShutForMoreThanAFifthOfASecond) {
    std::vector<std::int32_t> rows;
    // Frame 6 is at 180 ms, still shut; frame 7 at 210 ms is the first beyond 200, and the gate
    // counts from there again, which puts the third step at 420.
    for (int frame = 0; frame <= 14; ++frame) { // 30 ms apart: 0 to 420 ms
        Update(frame == 0 ? 0 : 30, {.down = 1});
        rows.push_back(menuSelection);
    }
    // steps at 0, 210 and 420 ms
    EXPECT_EQ(rows, (std::vector<std::int32_t>{1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3}));
    EXPECT_EQ(Effects(), (std::vector<int>{SOUND_BUTTON, SOUND_BUTTON, SOUND_BUTTON}));
}

TEST_F(MenuTest, OnTheTitleEnterWinsOverAHeldArrow) {
    menuSelection = 2;
    Update(0, {.down = 1, .enter = 1});
    EXPECT_EQ(gameState, STATE_CREDITS);
    EXPECT_EQ(menuSelection, 2);
    EXPECT_TRUE(Visible(SLOT_CREDITS_SCREEN));
    EXPECT_FALSE(Visible(SLOT_TITLE));
    EXPECT_FALSE(Visible(SLOT_MENU_CURSOR));
    EXPECT_EQ(Effects(), std::vector<int>{SOUND_START});
}

TEST_F(MenuTest, TheCreditsScreenIgnoresEveryKey) {
    Choose(2);
    // Drops the sound of entering the screen, so that an empty record means these keys did nothing
    // audible.
    audio_recorder::Clear();
    Update(300, {.up = 1, .down = 1, .fire = 1, .enter = 1});
    EXPECT_EQ(gameState, STATE_CREDITS);
    EXPECT_EQ(menuSelection, 2);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MenuTest, ANewGameStartsLevelOneWithItsIntroAndTheSecondSong) {
    Update(0, {.enter = 1});
    EXPECT_EQ(gameState, STATE_PLAYING);
    EXPECT_TRUE(Visible(SLOT_GROUND));
    EXPECT_TRUE(Visible(SLOT_BACKGROUND));
    EXPECT_FALSE(Visible(SLOT_TITLE));
    EXPECT_FALSE(Visible(SLOT_MENU_CURSOR));
    EXPECT_EQ(level, 1);
    EXPECT_EQ(levelIntroPending, 1);
    EXPECT_EQ(cityPending, 1);
    EXPECT_TRUE(Visible(SLOT_PLANE));
    EXPECT_EQ(plane.x, 0);
    // Not yet the start height: GenerateCity, run after the update, moves the plane to y -4.
    EXPECT_EQ(plane.y, 0);
    // the first draw from the start state is 41: song 41 % 4 + 1
    EXPECT_EQ(Calls(), (Strings{"song 2", "effect 1"}));
    GenerateCity();
    Update(16);
    EXPECT_TRUE(Visible(SLOT_LEVEL_LABEL));
    EXPECT_EQ(sprites[SLOT_LEVEL_DIGIT].frame, 1);
}

TEST_F(MenuTest, OptionsOpenOnTheMusicRowShowingBothSettings) {
    // Set before the screen opens, so the sound icon shows off and the Enter that opens the screen
    // is silent too.
    soundOn = 0;
    Choose(1);
    EXPECT_EQ(gameState, STATE_OPTIONS);
    EXPECT_EQ(optionsSelection, 0);
    EXPECT_EQ(sprites[SLOT_OPTIONS_CURSOR].y, 280);
    for (const std::int32_t slot : {SLOT_OPTIONS_SCREEN, SLOT_OPTIONS_CURSOR, SLOT_MUSIC_LABEL,
                                    SLOT_SOUND_LABEL, SLOT_MUSIC_ON, SLOT_SOUND_OFF}) {
        EXPECT_TRUE(Visible(slot)) << slot;
    }
    for (const std::int32_t slot : {SLOT_TITLE, SLOT_MENU_CURSOR, SLOT_MUSIC_OFF, SLOT_SOUND_ON}) {
        EXPECT_FALSE(Visible(slot)) << slot;
    }
    EXPECT_TRUE(Calls().empty()); // sound effects are off
}

TEST_F(MenuTest, EnterHeldIntoTheOptionsTogglesTheMusicRowEveryFifthOfASecond) {
    Update(0, {.down = 1});
    Update(300, {.enter = 1});
    ASSERT_EQ(gameState, STATE_OPTIONS);
    audio_recorder::Clear();
    // 100 ms after the Enter that opened the screen the gate is still shut; the next 110 ms make
    // 210 and the held key toggles.
    Update(100, {.enter = 1});
    EXPECT_EQ(musicOn, 1);
    Update(110, {.enter = 1});
    EXPECT_EQ(musicOn, 0);
    EXPECT_TRUE(Visible(SLOT_MUSIC_OFF));
    EXPECT_FALSE(Visible(SLOT_MUSIC_ON));
    Update(210, {.enter = 1});
    EXPECT_EQ(musicOn, 1);
    EXPECT_TRUE(Visible(SLOT_MUSIC_ON));
    EXPECT_FALSE(Visible(SLOT_MUSIC_OFF));
    // Switching off stops the music and switching on starts song 0; neither toggle adds an effect.
    EXPECT_EQ(Calls(), (Strings{"stop", "song 0"}));
}

// Here the arrow wins, unlike on the title. 210 ms opens the gate for each of the ten updates, so
// each one steps and Enter never gets its turn.
TEST_F(MenuTest, OnTheOptionsAnArrowHeldWithEnterKeepsEnterFromActing) {
    Choose(1);
    audio_recorder::Clear();
    for (int frame = 0; frame < 10; ++frame) {
        Update(210, {.up = 1, .enter = 1});
    }
    EXPECT_EQ(musicOn, 1);
    EXPECT_EQ(soundOn, 1);
    EXPECT_EQ(Effects(), std::vector<int>(10, SOUND_BUTTON));
    EXPECT_EQ(optionsSelection, 0); // ten steps alternate back to the music row
}

TEST_F(MenuTest, TheSoundRowTogglesSilentlyAndLaterEffectsFollowIt) {
    Choose(1);
    Update(300, {.down = 1});
    EXPECT_EQ(optionsSelection, 1);
    EXPECT_EQ(sprites[SLOT_OPTIONS_CURSOR].y, 330);
    audio_recorder::Clear();
    Update(300, {.enter = 1});
    EXPECT_EQ(soundOn, 0);
    EXPECT_TRUE(Visible(SLOT_SOUND_OFF));
    EXPECT_FALSE(Visible(SLOT_SOUND_ON));
    Update(300, {.up = 1});
    EXPECT_EQ(optionsSelection, 0);
    EXPECT_TRUE(Calls().empty());
    Update(300, {.down = 1});
    Update(300, {.enter = 1});
    EXPECT_EQ(soundOn, 1);
    EXPECT_TRUE(Visible(SLOT_SOUND_ON));
    Update(300, {.down = 1});
    // Of everything since the Clear, the last Down alone is heard: the toggle back on is as silent
    // as the one off.
    EXPECT_EQ(Calls(), Strings{"effect 2"});
}

// A window procedure that handles nothing; the test needs a window handle as the target of the
// close message.
std::int64_t IgnoreMessages(platform::WindowHandle, std::uint32_t, std::uint64_t, std::int64_t) {
    return 0;
}

TEST_F(MenuTest, ExitAsksTheMainWindowToCloseAndStillPlaysTheStartSound) {
    platform::WindowClass windowClass;
    windowClass.procedure = IgnoreMessages;
    windowClass.className = "MenuTest";
    ASSERT_TRUE(platform::RegisterClassA(windowClass));
    mainWindow = platform::CreateWindowExA(0, "MenuTest", "menu", platform::WS_POPUP, 0, 0, 800, 600, nullptr,
                                           nullptr, nullptr, nullptr);
    ASSERT_NE(mainWindow, nullptr);
    // An empty queue beforehand makes the one message found later the one that Exit posted.
    ASSERT_EQ(platform::QueuedMessageCount(), 0);

    menuSelection = 3;
    Update(0, {.enter = 1});
    EXPECT_EQ(gameState, STATE_MENU);
    EXPECT_EQ(Effects(), std::vector<int>{SOUND_START});
    ASSERT_EQ(platform::QueuedMessageCount(), 1);
    platform::Message message;
    ASSERT_TRUE(platform::PeekMessageA(&message, nullptr, 0, 0, platform::PM_REMOVE));
    EXPECT_EQ(message.window, mainWindow);
    EXPECT_EQ(message.message, platform::WM_CLOSE);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_EQ(message.lParam, 0);
}

// Esc from each screen, with the music on or off.
struct EscapeCase {
    const char* what;
    std::int32_t row; // title row chosen first; -1 stays on the title
    std::int32_t music;
    // Calls expected from both Escape presses together; leaving play with the music on is the one
    // case that starts a song.
    Strings audio;
};

TEST_F(MenuTest, EscapeReturnsToTheTitleFromEveryScreen) {
    const EscapeCase cases[] = {
        {"playing, music on", 0, 1, {"song 0"}},
        {"playing, music off", 0, 0, {}},
        {"options", 1, 1, {}},
        {"credits", 2, 1, {}},
        {"title", -1, 1, {}},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        musicOn = c.music;
        if (c.row >= 0) {
            Choose(c.row);
            GenerateCity();
        }
        audio_recorder::Clear();
        HandleEscape();
        // The title is already showing, so this press must not start song 0 a second time.
        HandleEscape(); // the key's auto-repeat
        EXPECT_EQ(Calls(), c.audio);
        EXPECT_EQ(gameState, STATE_MENU);
        EXPECT_EQ(menuSelection, c.row >= 0 ? c.row : 0);
        EXPECT_EQ(musicOn, c.music);
        EXPECT_EQ(soundOn, 1);
        EXPECT_EQ(levelIntroPending, 0);
        EXPECT_TRUE(Visible(SLOT_TITLE));
        EXPECT_TRUE(Visible(SLOT_MENU_CURSOR));
        for (const std::int32_t slot :
             {SLOT_PLANE, SLOT_GROUND, SLOT_BACKGROUND, SLOT_BOMB, SLOT_LANDED_PLANE, SLOT_CREDITS_SCREEN,
              SLOT_BLAST_A, SLOT_BLAST_B, SLOT_BLAST_C, SLOT_BLAST_D, SLOT_CRASH_BLAST, SLOT_OPTIONS_SCREEN,
              SLOT_OPTIONS_CURSOR, SLOT_MUSIC_LABEL, SLOT_SOUND_LABEL, SLOT_MUSIC_ON, SLOT_MUSIC_OFF,
              SLOT_SOUND_ON, SLOT_SOUND_OFF}) {
            EXPECT_FALSE(Visible(slot)) << slot;
        }
        Update(300);
        EXPECT_EQ(sprites[SLOT_MENU_CURSOR].y, 233 + 47 * menuSelection);
    }
}

// A game left with Esc during one of its 3-second phases: the next new game
// still starts cleanly at level 1 with the intro caption.
TEST_F(MenuTest, ANewGameLeavesNoPhaseOfAnEarlierGameBehind) {
    enum Phase { GAME_OVER, LEVEL_COMPLETE };
    for (const Phase phase : {GAME_OVER, LEVEL_COMPLETE}) {
        SCOPED_TRACE(phase);
        Restart();
        Choose(0);
        GenerateCity();
        if (phase == GAME_OVER) {
            // The collision point is 82 px right of plane.x: 38 + 82 = 120, the first pixel of
            // column 3.
            cityGrid[3][0] = 1;
            plane.x = 38;
            plane.y = 76;
        } else {
            level = 3;
            // 4 ms move the plane 1 px, from 789 to the finishing line at 790.
            plane.x = 789;
            plane.y = 556;
        }
        Update(4);
        ASSERT_TRUE(crashed == 1 || levelComplete == 1);
        HandleEscape();
        Update(300);

        Update(300, {.enter = 1});
        GenerateCity();
        EXPECT_EQ(crashed, 0);
        EXPECT_EQ(levelComplete, 0);
        EXPECT_FALSE(Visible(SLOT_GAME_OVER));
        for (int frame = 0; frame < 10; ++frame) {
            Update(100);
            GenerateCity();
            EXPECT_EQ(level, 1);
            EXPECT_TRUE(Visible(SLOT_LEVEL_LABEL));
            EXPECT_EQ(sprites[SLOT_LEVEL_DIGIT].frame, 1);
        }
        EXPECT_EQ(crashed, 0);
        EXPECT_EQ(levelComplete, 0);
        // At least 900 ms of the ten updates count, and 2200 more make 3100, past the 3000 limit.
        // The deadline of the earlier game's phase would have fallen inside this span as well.
        Update(2200); // the caption began with the first update of the new game
        EXPECT_EQ(levelIntroPending, 0);
        EXPECT_EQ(level, 1);
    }
}

} // namespace
