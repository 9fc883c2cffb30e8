/*
 * Plays the title menu, options, credits and exit row through scripted key presses and checks what
 * each screen shows, plays and remembers. Each test builds one script, hands it to RunSim once,
 * and only afterwards reads the results: `state NAME` in the script stores a snapshot that
 * State(NAME) returns, while sounds, songs and the exit are read from the run's events. The order
 * inside a script matters, since every tap acts on the screen and row the earlier taps left
 * behind.
 */
#include <gtest/gtest.h>

#include "tests/scenario/sim_run.h"

using scenario::RunSim;

namespace {
// Indices into a snapshot's sprites, so they must follow the game's own sprite numbering.
constexpr int kTitle = 17, kOptions = 18, kCredits = 19, kMenuCursor = 24, kOptionsCursor = 25;
// On and off are separate sprites, so a toggle has to show one and hide the other.
constexpr int kMusicOff = 28, kMusicOn = 29, kSoundOff = 30, kSoundOn = 31;
constexpr int kPlane = 2;
// Frames enough for the 0.2 s key gate to open again at 16 ms a frame.
constexpr const char* kGate = "frames 15\n";
} // namespace

// Down and Enter open the options from title row 1. There Enter flips the row under the cursor:
// music off on row 0, sound off on row 1, then music on again on row 0. The closing Down on the
// title is tapped with sound off, to show that it stays silent.
TEST(Menus, TheOptionsScreenTogglesMusicAndSound) {
    const auto run =
        RunSim("options", std::string("frames 2\n") + "tap down\n" + kGate + "tap enter\n" + kGate +
                              "state options\n"
                              "tap enter\n" +
                              kGate +
                              "state musicoff\n"
                              "tap down\n" +
                              kGate + "tap enter\n" + kGate +
                              "state soundoff\n"
                              "tap up\n" +
                              kGate + "tap enter\n" + kGate +
                              "state musicon\n"
                              "tap escape\nframes 2\nstate back\n"
                              "tap down\nframes 2\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto options = run.State("options");
    EXPECT_EQ(options["gameState"], 4);
    EXPECT_EQ(options["optionsSelection"], 0);
    EXPECT_EQ(options.sprites[kOptions].visible, 1);
    EXPECT_EQ(options.sprites[kMusicOn].visible, 1);
    EXPECT_EQ(options.sprites[kSoundOn].visible, 1);

    const auto musicOff = run.State("musicoff");
    EXPECT_EQ(musicOff["musicOn"], 0);
    EXPECT_EQ(musicOff["soundOn"], 1);
    EXPECT_EQ(musicOff.sprites[kMusicOff].visible, 1);
    EXPECT_EQ(musicOff.sprites[kMusicOn].visible, 0);

    const auto soundOff = run.State("soundoff");
    EXPECT_EQ(soundOff["optionsSelection"], 1);
    EXPECT_EQ(soundOff["soundOn"], 0);
    EXPECT_EQ(soundOff.sprites[kSoundOff].visible, 1);
    EXPECT_EQ(soundOff.sprites[kSoundOn].visible, 0);

    const auto musicOn = run.State("musicon");
    EXPECT_EQ(musicOn["musicOn"], 1);
    EXPECT_EQ(musicOn.sprites[kMusicOn].visible, 1);

    const auto back = run.State("back");
    EXPECT_EQ(back["gameState"], 2);
    EXPECT_EQ(back["menuSelection"], 1) << "the title menu comes back on the options row";
    // The sound setting outlives the options screen: leaving with Esc does not restore it.
    EXPECT_EQ(back["soundOn"], 0);
    EXPECT_EQ(back.sprites[kOptions].visible, 0);
    EXPECT_EQ(back.sprites[kTitle].visible, 1);

    // Title song at start, stopped by the music toggle, title song again when switched on.
    const auto music = run.EventsStartingWith("song");
    // Stops the test on a wrong count, because the next lines index both entries.
    ASSERT_EQ(music.size(), 2u);
    EXPECT_EQ(music[0], "song 0");
    EXPECT_EQ(music[1], "song 0");
    EXPECT_TRUE(run.HasEvent("music-stop"));
    // Button clicks while sound was on: down on the title, down on the options
    // screen; after sound went off neither the up nor the last down clicked.
    EXPECT_EQ(run.EventsStartingWith("sound 2").size(), 2u);
    EXPECT_EQ(run.EventsStartingWith("sound 1").size(), 1u)
        << "only the title menu's Enter plays the start sound";
}

// Two Downs reach row 2, the credits. Enter is then held for 30 frames, about 480 ms at 16 ms
// each, so it outlasts the 0.2 s key gate and would show if a repeated Enter left the screen. Two
// Ups later return to row 0 to start a game.
TEST(Menus, CreditsAndEscapeBackFromEveryScreen) {
    const auto run =
        RunSim("credits", std::string("frames 2\n") + "tap down\n" + kGate + "tap down\n" + kGate +
                              "tap enter\nframes 2\nstate credits\n"
                              "press enter\nframes 30\nrelease enter\nstate stillcredits\n"
                              "tap escape\nframes 2\nstate title\n"
                              "tap escape\nframes 2\nstate titleagain\n"
                              "tap up\n" +
                              kGate + "tap up\n" + kGate +
                              "tap enter\nframes 5\nstate playing\n"
                              "tap escape\nframes 2\nstate fromplay\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto credits = run.State("credits");
    EXPECT_EQ(credits["gameState"], 3);
    EXPECT_EQ(credits.sprites[kCredits].visible, 1);
    EXPECT_EQ(credits.sprites[kTitle].visible, 0);
    EXPECT_EQ(run.State("stillcredits")["gameState"], 3) << "only Esc leaves the credits";

    const auto title = run.State("title");
    EXPECT_EQ(title["gameState"], 2);
    EXPECT_EQ(title["menuSelection"], 2);
    EXPECT_EQ(title.sprites[kCredits].visible, 0);
    EXPECT_EQ(title.sprites[kTitle].visible, 1);
    // Title rows are 47 px apart from y 233, so row 2 puts the cursor at 327.
    EXPECT_EQ(title.sprites[kMenuCursor].y, 233 + 47 * 2);
    EXPECT_EQ(run.State("titleagain")["menuSelection"], 2) << "Esc on the title changes nothing";

    EXPECT_EQ(run.State("playing")["gameState"], 1);
    const auto fromPlay = run.State("fromplay");
    EXPECT_EQ(fromPlay["gameState"], 2);
    EXPECT_EQ(fromPlay.sprites[kPlane].visible, 0);
    EXPECT_EQ(fromPlay.sprites[kTitle].visible, 1);
    // Leaving play with music on brings the title song back.
    const auto songs = run.EventsStartingWith("song");
    ASSERT_GE(songs.size(), 3u);
    EXPECT_EQ(songs.back(), "song 0");
}

// The selection wraps: Up from row 0 lands on row 3, the last one. The 50 frames after Enter give
// the program time to end by itself before the script does.
TEST(Menus, TheExitRowEndsTheProgramWithCodeZero) {
    const auto run =
        RunSim("exit", std::string("frames 2\ntap up\n") + kGate + "state onexit\ntap enter\nframes 50\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.State("onexit")["menuSelection"], 3) << "up on new game selects exit";
    ASSERT_FALSE(run.events.empty());
    EXPECT_EQ(run.EventsStartingWith("exit").size(), 1u);
    // Raw event lines carry a prefix up to the first space, which is cut off before comparing.
    EXPECT_EQ(run.events.back().substr(run.events.back().find(' ') + 1), "exit 0");
    EXPECT_TRUE(run.HasEvent("sound 1")) << "Exit still plays the start sound";
}

// Esc leaves the title on the options row, so a single Enter opens the screen the second time.
TEST(Menus, TheOptionsScreenOpensOnTheMusicRowEveryTime) {
    const auto run = RunSim("options-again", std::string("frames 2\n") + "tap down\n" + kGate +
                                                 "tap enter\n" + kGate + "state first\ntap down\n" + kGate +
                                                 "state moved\ntap escape\nframes 2\ntap enter\n" + kGate +
                                                 "state again\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto first = run.State("first");
    const auto moved = run.State("moved");
    const auto again = run.State("again");
    // The cursor must really have left the music row first; otherwise the checks on the reopened
    // screen would pass without proving a reset.
    ASSERT_EQ(moved["optionsSelection"], 1);
    ASSERT_NE(moved.sprites[kOptionsCursor].y, first.sprites[kOptionsCursor].y);
    EXPECT_EQ(again["gameState"], 4);
    EXPECT_EQ(again["optionsSelection"], 0);
    EXPECT_EQ(again.sprites[kOptionsCursor].y, first.sprites[kOptionsCursor].y)
        << "the cursor is on the music row";
}
