/*
 * Makes one start-up call after another fail and checks which message boxes the player sees, in
 * which order, and that the program ends with a failure code. A row pairs the script that injects
 * the failure with its expected boxes; the parameterized test adds some frames to that script,
 * runs it and compares the box events. The last test covers the failure that does not stop the
 * game: lost music, which leaves it playable but silent.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/scenario/sim_run.h"

using scenario::RunSim;

namespace {

struct StartFailure {
    const char* name;
    // Must end in a newline, because the test appends its own "frames 20" line.
    const char* script;
    std::vector<std::string> boxes; // in the order they showed
};

// The script's lines on one line, as ctest lists the case.
void PrintTo(const StartFailure& f, std::ostream* os) {
    std::string script = f.script;
    while (!script.empty() && script.back() == '\n') {
        script.pop_back();
    }
    // Turns "fail MessageBoxA\nfail DirectDrawCreateEx" into "fail MessageBoxA; fail
    // DirectDrawCreateEx", so a case takes one line in the list.
    for (std::size_t at = script.find('\n'); at != std::string::npos; at = script.find('\n', at)) {
        script.replace(at, 1, "; ");
    }
    *os << script;
}

class StartUpFailures : public ::testing::TestWithParam<StartFailure> {};

} // namespace

TEST_P(StartUpFailures, ShowTheirBoxesInOrderAndEndWithAFailureCode) {
    const auto& f = GetParam();
    const auto run = RunSim(std::string("fail-") + f.name, std::string(f.script) + "frames 20\n");
    EXPECT_NE(run.exitCode, 0) << "a failed start-up must not look like success";
    // 2 is the code for a script the runner rejects. Without this check a misspelt operation could
    // pass in the rows that expect no box.
    EXPECT_NE(run.exitCode, 2);
    const auto boxes = run.EventsStartingWith("messagebox");
    std::vector<std::string> expected;
    for (const auto& b : f.boxes) {
        expected.push_back("messagebox " + b);
    }
    // Compares the whole list, so an extra, missing or swapped box fails too.
    EXPECT_EQ(boxes, expected);
    // A song may have started only in rows whose name begins with "sound", so that prefix carries
    // meaning: a new row named that way skips this check.
    EXPECT_TRUE(run.EventsStartingWith("song").empty() || std::string(f.name).starts_with("sound"));
}

// Joins string literals into the quoted title and text of a messagebox event, so the argument must
// itself be a literal.
#define BOX(text) "\"Velmora 2\" \"" text "\""
#define SOUND_BOX(text) "\"Altoria 1.7\" \"" text "\""

// A number after an operation picks which call fails: plain CreateSurface stops at the primary
// surface, while CreateSurface 5 gets as far as loading a bitmap. Many display failures show two
// boxes, the step's own and then the general CreateSurface one.
INSTANTIATE_TEST_SUITE_P(
    Steps, StartUpFailures,
    ::testing::Values(
        StartFailure{"ddraw", "fail DirectDrawCreateEx\n", {BOX("DirectDrawCreateEx FAILED")}},
        StartFailure{"cooperative", "fail SetCooperativeLevel\n", {BOX("SetCooperativeLevel FAILED")}},
        StartFailure{"mode", "fail SetDisplayMode\n", {BOX("SetDisplayMode FAILED")}},
        StartFailure{"primary",
                     "fail CreateSurface\n",
                     {BOX("CreatePrimarySurface FAILED"), BOX("CreateSurface FAILED")}},
        StartFailure{"backbuffer",
                     "fail GetAttachedSurface\n",
                     {BOX("GetAttachedSurface FAILED"), BOX("CreateSurface FAILED")}},
        StartFailure{
            "clipper", "fail CreateClipper\n", {BOX("Create Clipper FAILED"), BOX("CreateSurface FAILED")}},
        StartFailure{"hwnd", "fail SetHWnd\n", {BOX("CreateSurface FAILED")}},
        StartFailure{
            "setclipper", "fail SetClipper\n", {BOX("Set Clipper FAILED"), BOX("CreateSurface FAILED")}},
        StartFailure{
            "bitmap", "fail CreateSurface 5\n", {BOX("DDLoadBitmap FAILED"), BOX("CreateSurface FAILED")}},
        StartFailure{"dinput",
                     "fail DirectInputCreateEx\n",
                     {BOX("DirectDrawCreateEx FAILED"), BOX("CreateDInput FAILED")}},
        StartFailure{"sound-create", "fail DirectSoundCreate\n", {SOUND_BOX("DirectSoundCreate error")}},
        StartFailure{"sound-buffer", "fail CreateSoundBuffer 4\n", {SOUND_BOX("Create buffer error")}},
        // An object's name counts that object's calls only.
        StartFailure{"sound-cooperative",
                     "fail DirectSound.SetCooperativeLevel\n",
                     {SOUND_BOX("SetCooperativeLevel error")}},
        StartFailure{"sound-lock", "fail SoundBuffer.Lock\n", {SOUND_BOX("Lock buffer error")}},
        StartFailure{"display-cooperative",
                     "fail DirectDraw.SetCooperativeLevel\n",
                     {BOX("SetCooperativeLevel FAILED")}},
        // Without a window there is nothing to show a box over.
        StartFailure{"window", "fail CreateWindowExA\n", {}},
        StartFailure{"window-class", "fail RegisterClassA\n", {}},
        StartFailure{"box", "fail MessageBoxA\nfail DirectDrawCreateEx\n", {}}),
    [](const auto& info) {
        // GoogleTest names allow no dashes, so "sound-create" becomes "sound_create"; two rows
        // must not end up with the same name.
        std::string n = info.param.name;
        for (auto& c : n) {
            if (c == '-')
                c = '_';
        }
        return n;
    });

// Space is held for two seconds of play so that the game has reason to make a sound; otherwise the
// empty sound list would prove little.
TEST(StartUp, AMusicFailureLeavesASilentButPlayableGame) {
    const auto run = RunSim("fail-music", "fail GetObject 4\nframes 2\ntap enter\nframes 5\nstate playing\n"
                                          "press space\nwait 2000\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.EventsStartingWith("messagebox").empty());
    EXPECT_TRUE(run.EventsStartingWith("song").empty());
    EXPECT_TRUE(run.EventsStartingWith("sound").empty()) << "without music no sound effects start either";
    EXPECT_EQ(run.State("playing")["gameState"], 1);
}
