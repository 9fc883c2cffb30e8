// A backend installed through the contract is what the services reach, for
// as long as its guard lives; then the built-in seams are back, and a seam the
// backend left empty is never touched.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/services/audio_output.h"
#include "platform/services/clock.h"
#include "platform/services/debug_output.h"
#include "platform/services/log_location.h"
#include "platform/services/message_box.h"
#include "platform/services/problems.h"

namespace {

using namespace platform;

// Makes the same calls inside and after the inner block, whose closing brace destroys the guard.
// The machine, clock and debug string are declared outside it because the installed backend refers
// to them until then.
TEST(Backend, ItsSeamsServeTheGameWhileInstalledAndTheBuiltInOnesAfter) {
    headless::HeadlessBackend machine;
    VirtualClock clock;
    clock.SetMultimediaStart(123'456);
    std::string debug;
    {
        // Starts from the machine's full set of seams and replaces three, so the rest still lead
        // to the machine.
        Backend backend = machine.Contract();
        backend.clock = &clock;
        backend.logFolder = "/somewhere/else";
        backend.debugOutput = [&debug](std::string_view text) { debug += text; };
        const InstalledBackend installed(std::move(backend));

        MessageBoxA(nullptr, "text", "title", MB_OK);
        EXPECT_EQ(machine.Boxes().Boxes().size(), 1u);
        EXPECT_EQ(timeGetTime(), 123'456u);
        // The file name is added to the backend's folder; the built-in path checked later is the
        // bare name.
        EXPECT_EQ(std::string(LogFilePath()), "/somewhere/else/log.txt");
        OutputDebugStringA("heard");
        EXPECT_EQ(debug, "heard");
        EXPECT_EQ(&CurrentDisplayOutput(), &machine.Display());
        EXPECT_EQ(&CurrentWindowBackend(), &machine.Desktop());
        // Paired with the release below, so the output is given back before the guard ends.
        ASSERT_TRUE(AcquireAudioOutput()) << "the memory device opens";
        ReleaseAudioOutput();
        ReportProblem("said");
        EXPECT_EQ(machine.Problems(), std::vector<std::string>{"said"});
    }
    MessageBoxA(nullptr, "text", "title", MB_OK);
    EXPECT_EQ(machine.Boxes().Boxes().size(), 1u) << "the box went to the built-in backend";
    // Addresses are compared, as the built-in clock's time can't be predicted.
    EXPECT_NE(&CurrentClockSource(), &clock);
    EXPECT_EQ(std::string(LogFilePath()), "log.txt");
    OutputDebugStringA("not heard");
    EXPECT_EQ(debug, "heard");
    EXPECT_NE(&CurrentDisplayOutput(), &machine.Display());
    EXPECT_NE(&CurrentWindowBackend(), &machine.Desktop());
    EXPECT_FALSE(AcquireAudioOutput()) << "no device behind the output";
    ReportProblem("unsaid");
    EXPECT_EQ(machine.Problems(), std::vector<std::string>{"said"}) << "the built-in sink says nothing";
}

TEST(Backend, ASeamLeftEmptyKeepsWhatIsInstalledThere) {
    VirtualClock clock;
    clock.SetTickStart(42);
    // Set by hand rather than through a guard, so no guard will take it away.
    SetClockSource(&clock);
    headless::HeadlessMessageBoxes boxes;
    {
        // Only messageBoxes is named, which leaves the other seams empty.
        const InstalledBackend installed(Backend{.messageBoxes = &boxes});
        EXPECT_EQ(GetTickCount(), 42u) << "the clock the test set stays";
        MessageBoxA(nullptr, "text", "title", MB_OK);
    }
    // Removing the backend must not reset the clock either.
    EXPECT_EQ(GetTickCount(), 42u);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    // The clock is a local object, and later tests would otherwise reach it after its destruction.
    SetClockSource(nullptr);
}

} // namespace
