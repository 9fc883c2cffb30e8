// Each test's X server takes only clients that hold its own cookie: nothing
// else on the machine can reach it, not even another test's clients on a
// display number used before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scenario/sim_run.h"
#include "tests/scenario/x_desktop.h"

namespace fs = std::filesystem;

TEST(PrivateDesktop, OnlyAClientWithItsCookieReachesTheDisplay) {
    const fs::path ours = scenario::FreshRunFolder("private-desktop-ours");
    const fs::path other = scenario::FreshRunFolder("private-desktop-other");
    scenario::XDesktop desktop, otherDesktop;
    ASSERT_TRUE(desktop.Start(ours)) << "Xvfb did not start";
    ASSERT_TRUE(otherDesktop.Start(other)) << "Xvfb did not start";
    std::ofstream(ours / "empty-authority").close();

    struct Case {
        const char* client;
        std::string authority;
        bool reaches;
    };
    const Case cases[] = {
        {"with the cookie", desktop.Cookie().string(), true},
        {"with no cookie", (ours / "empty-authority").string(), false},
        {"with another desktop's cookie", otherDesktop.Cookie().string(), false},
    };
    for (const auto& c : cases) {
        const std::string command = "DISPLAY=" + desktop.Display() + " XAUTHORITY='" + c.authority +
                                    "' xwininfo -root > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()) == 0, c.reaches) << "a client " << c.client;
    }
}
