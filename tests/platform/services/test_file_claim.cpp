// One writer per file: a claimed file is refused to a second claim until the
// first ends, and the owner's own writes through another handle go on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/file_claim.h"

namespace {

namespace fs = std::filesystem;
using platform::FileClaim;

TEST(FileClaim, ASecondClaimIsRefusedUntilTheFirstEndsAndTheOwnersWritesGoOn) {
    const fs::path path = fs::temp_directory_path() / "v2_file_claim.txt";
    fs::remove(path);
    FileClaim::Outcome outcome = FileClaim::Outcome::Failed;
    std::string reason;
    {
        const auto first = FileClaim::Take(path.string(), &outcome, &reason);
        ASSERT_TRUE(first.has_value()) << reason;
        EXPECT_EQ(outcome, FileClaim::Outcome::Claimed);

        const auto second = FileClaim::Take(path.string(), &outcome, &reason);
        EXPECT_FALSE(second.has_value());
        EXPECT_EQ(outcome, FileClaim::Outcome::Taken);
        EXPECT_EQ(reason, "another game is writing it");

        // The game writes its log through a file of its own, line by line.
        std::FILE* log = std::fopen(path.string().c_str(), "ab");
        ASSERT_NE(log, nullptr);
        EXPECT_GE(std::fputs("a line\n", log), 0);
        EXPECT_EQ(std::fclose(log), 0);
    }
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(text, "a line\n");
    EXPECT_TRUE(FileClaim::Take(path.string(), &outcome, &reason).has_value()) << "free once the first ends";
    fs::remove(path);
}

} // namespace
