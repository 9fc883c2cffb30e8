/*
 * Runs the asset generator twice into separate temporary folders, then compares each file of the
 * first run byte for byte with its counterpart from the second run and with the one in the build's
 * run directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "asset_files.h"

namespace {

namespace fs = std::filesystem;

void Generate(const fs::path& into) {
    // Files left by an earlier process with the same id would otherwise be counted.
    fs::remove_all(into);
    const std::string command =
        std::string("ASAN_OPTIONS=detect_leaks=0 '") + VELMORA2_ASSET_GENERATOR + "' '" + into.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(Generator, WritesTheSameBytesOnEveryRun) {
    const fs::path base = fs::temp_directory_path() / ("velmora2-assets-" + std::to_string(::getpid()));
    Generate(base / "a");
    Generate(base / "b");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(base / "a")) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), base / "a");
        const auto first = ReadBytes(entry.path());
        EXPECT_EQ(first, ReadBytes(base / "b" / relative)) << relative;
        EXPECT_EQ(first, ReadBytes(fs::path(VELMORA2_RUN_DIR) / relative))
            << relative << " differs from the build's";
        ++files;
    }
    // Without a count, a generator that wrote nothing would pass, because the loop would compare
    // nothing.
    EXPECT_EQ(files, 25 + 4 + 5);
    fs::remove_all(base);
}

} // namespace
