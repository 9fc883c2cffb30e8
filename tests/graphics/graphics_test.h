/*
 * Sets up and takes down the surroundings that each graphics test runs in. SetUp puts headless
 * services in place of the real ones, moves into a fresh folder and opens the main window;
 * TearDown releases the graphics, checks that no DirectDraw object is left and undoes the rest.
 * Much of this state is global, so whatever a test changes there would reach the next one. A
 * derived fixture that overrides SetUp or TearDown has to call the ones here.
 */
#pragma once
// A headless machine for the graphics: a main window, the memory display,
// recorded boxes, a virtual clock, and a working folder of the test's own that
// sees the generated DATA, so log.txt never clashes with another test program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/city.h"
#include "core/clock.h"
#include "core/game_state.h"
#include "core/sprites.h"
#include "graphics/display.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_message_box.h"
#include "platform/services/clock.h"
#include "platform/support/fault.h"
#include "shell/log.h"
#include "shell/main_window.h"

class GraphicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // Failures still waiting from an earlier test would otherwise strike in the middle of this
        // one.
        platform::ClearInjectedFailures();
        platform::ResetWindowSystem();
        platform::SetClockSource(&clock_);
        clock_.AdvanceMilliseconds(1000);
        ResetGameVariables();
        logEnabled = 0;
        display_ = &platform::headless::InstallDisplay();
        boxes_ = &platform::headless::InstallMessageBoxes();

        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together make the folder unique, so tests can run side by side. It
        // is left in place afterwards and emptied by the next run; remove_all deletes a DATA link
        // itself and not the pictures it points to.
        work_ = fs::path(VELMORA2_BINARY_DIR) / "graphics-tests" /
                (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(work_);
        fs::create_directories(work_);
        // Remembered before the change of folder, since TearDown needs it to go back.
        home_ = fs::current_path();
        fs::current_path(work_);
        ASSERT_TRUE(fs::exists(fs::path(VELMORA2_RUN_DIR) / "DATA" / "BASIC" / "Title.bmp"))
            << "the generated pictures are missing; build the assets target";
        if (LinkData()) {
            std::error_code noLinks;
            // The error_code form reports a failure instead of throwing, which is what lets the
            // copy below step in.
            fs::create_directory_symlink(fs::path(VELMORA2_RUN_DIR) / "DATA", work_ / "DATA", noLinks);
            if (noLinks) { // Wine has no symbolic links: a copy reads the same
                fs::copy(fs::path(VELMORA2_RUN_DIR) / "DATA", work_ / "DATA", fs::copy_options::recursive);
            }
        }

        platform::WindowClass wc;
        wc.procedure = [](platform::WindowHandle w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
            return platform::DefWindowProcA(w, m, wp, lp);
        };
        wc.className = "GraphicsTest";
        platform::RegisterClassA(wc);
        mainWindow = platform::CreateWindowExA(0, "GraphicsTest", "Velmora 2", platform::WS_POPUP, 0, 0, 800,
                                               600, nullptr, nullptr, nullptr, nullptr);
        platform::ShowWindow(mainWindow, platform::SW_SHOW);
    }

    void TearDown() override {
        // The graphics go first: the count after it shows a leak only once everything has been
        // released, and the display must still be installed at that point.
        ReleaseGraphics();
        EXPECT_EQ(platform::LiveDirectDrawObjects(), 0);
        platform::ClearInjectedFailures();
        platform::headless::UninstallMessageBoxes();
        platform::headless::UninstallDisplay();
        platform::ResetWindowSystem();
        mainWindow = nullptr;
        logEnabled = 0;
        // The clock is a member of the fixture, so the global pointer to it has to be cleared
        // before the fixture is destroyed.
        platform::SetClockSource(nullptr);
        std::filesystem::current_path(home_);
    }

    // A test that builds its own DATA folder says so.
    virtual bool LinkData() const { return true; }

    // Splits at CR LF, so the file is read in binary mode to keep both characters. Text after the
    // last pair is left out: "a\r\nb\r\nc" gives a and b. A log that was never written gives no
    // lines.
    std::vector<std::string> LogLines() const {
        std::ifstream in("log.txt", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::vector<std::string> lines;
        std::string text = all.str();
        for (std::size_t at = 0; (at = text.find("\r\n")) != std::string::npos;) {
            lines.push_back(text.substr(0, at));
            text.erase(0, at + 2);
        }
        return lines;
    }

    // Gives the texts in the order in which the boxes were recorded, so a test can compare the
    // whole sequence at once.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : boxes_->Boxes()) {
            texts.push_back(b.text);
        }
        return texts;
    }

    platform::VirtualClock clock_;
    platform::headless::HeadlessDisplay* display_ = nullptr;
    platform::headless::HeadlessMessageBoxes* boxes_ = nullptr;
    std::filesystem::path work_;
    std::filesystem::path home_;
};
