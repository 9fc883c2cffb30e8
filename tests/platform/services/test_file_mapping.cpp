/*
 * Checks the Win32-style file calls of the platform layer against real files in a fresh temporary
 * folder. The fixture's Write puts bytes on disk and returns the path that Open turns into a read
 * handle. The tests then follow lifetimes, from file handle to mapping to view, and the inputs
 * that must be refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/file_mapping.h"

namespace {

using namespace platform;

class FileMappingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "v2mapXXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and it
        // creates the folder itself.
        dir = mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const char* name, const std::string& content) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    static Handle Open(const std::string& path) {
        return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    std::filesystem::path dir;
};

TEST_F(FileMappingTest, ViewOutlivesTheFileAndMappingHandles) {
    const std::string path = Write("a.bin", "hello, mapped world");
    Handle file = Open(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starts at 7 so that the zero below proves the high half was stored.
    std::uint32_t high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 19u);
    EXPECT_EQ(high, 0u);
    Handle mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 19, nullptr);
    EXPECT_TRUE(CloseHandle(file));
    ASSERT_NE(mapping, nullptr);
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    EXPECT_TRUE(CloseHandle(mapping));
    ASSERT_NE(view, nullptr);
    // The name goes too, so the bytes compared next can come from the view alone.
    std::filesystem::remove(path);
    EXPECT_EQ(std::memcmp(view, "hello, mapped world", 19), 0);
    EXPECT_EQ(MappedViewCount(), 1);
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(MappedViewCount(), 0);
}

TEST_F(FileMappingTest, AnEmptyFileCannotBeMapped) {
    Handle file = Open(Write("empty.bin", ""));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 0u);
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    CloseHandle(file);
}

TEST_F(FileMappingTest, MappingCannotReachPastTheEnd) {
    Handle file = Open(Write("a.bin", "abc"));
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 4, nullptr), nullptr);
    CloseHandle(file);
}

TEST_F(FileMappingTest, MissingFilesAndFoldersDoNotOpen) {
    EXPECT_EQ(Open((dir / "missing.bin").string()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(dir.string()), INVALID_HANDLE_VALUE);
}

TEST_F(FileMappingTest, PathsAreWindows1251) {
    // "звук.wav" in Windows-1251 names the UTF-8 file on disk.
    Write("звук.wav", "x");
    // One byte per letter here, two per letter in the UTF-8 name on disk, so the open succeeds
    // only if the path is converted.
    const std::string cp1251 = (dir / "").string() + "\xE7\xE2\xF3\xEA.wav";
    Handle file = Open(cp1251);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

TEST_F(FileMappingTest, HandlesCloseOnce) {
    Handle file = Open(Write("a.bin", "abc"));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    // The file holds three bytes, so this refusal comes from the closed handle and not from
    // emptiness.
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
}

} // namespace
