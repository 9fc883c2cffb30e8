// On Windows the game's paths are Windows-1251, whatever the system's code
// page: the working directory reaches the game converted from UTF-16, files
// open by their Windows-1251 names, and a folder the code page cannot spell
// is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/headless/headless_display.h"
#include "platform/services/current_directory.h"
#include "platform/services/file_mapping.h"

namespace fs = std::filesystem;

namespace {
class WindowsPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::current_path();
        root_ = fs::path(VELMORA2_BINARY_DIR) / "windows-paths";
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(root_);
    }
    fs::path Folder(const char8_t* name) {
        const fs::path folder = root_ / fs::path(name);
        fs::create_directories(folder);
        return folder;
    }
    static std::string WorkingDirectory() {
        std::string text(platform::GetCurrentDirectoryA(0, nullptr), '\0');
        const auto length =
            platform::GetCurrentDirectoryA(static_cast<std::uint32_t>(text.size()), text.data());
        text.resize(length);
        return text;
    }
    fs::path home_;
    fs::path root_;
};
} // namespace

TEST_F(WindowsPaths, TheWorkingDirectoryIsHandedOverInWindows1251) {
    fs::current_path(Folder(u8"Игра"));
    const std::string path = WorkingDirectory();
    ASSERT_GE(path.size(), 5u);
    EXPECT_EQ(path.substr(path.size() - 5), "\\\xC8\xE3\xF0\xE0");
}

TEST_F(WindowsPaths, AWorkingDirectoryOutsideWindows1251IsRefused) {
    for (const char8_t* name : {u8"Ελληνικά", u8"日本", u8"😀"}) {
        fs::current_path(Folder(name));
        EXPECT_EQ(platform::GetCurrentDirectoryA(0, nullptr), 0u) << reinterpret_cast<const char*>(name);
        fs::current_path(home_);
    }
}

TEST_F(WindowsPaths, FilesOpenByTheirWindows1251Names) {
    std::ofstream(Folder(u8"Звуки") / "a.bin", std::ios::binary) << "abc";
    fs::current_path(root_);
    const std::string name = WorkingDirectory() + "\\\xC7\xE2\xF3\xEA\xE8\\a.bin";
    platform::Handle file = platform::CreateFileA(name.c_str(), platform::GENERIC_READ, 0, nullptr,
                                                  platform::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, platform::INVALID_HANDLE_VALUE);
    platform::Handle mapping =
        platform::CreateFileMappingA(file, nullptr, platform::PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const void* view = platform::MapViewOfFile(mapping, platform::FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(view), 3), "abc");
    EXPECT_TRUE(platform::UnmapViewOfFile(view));
    platform::CloseHandle(mapping);
    platform::CloseHandle(file);
}

// The screenshot writer of our own makes a PNG whose stored blocks hold the
// pixels as they are: read back here without a decoder.
TEST_F(WindowsPaths, AScreenshotIsAPngOfThePixels) {
    platform::headless::HeadlessDisplay display;
    ASSERT_EQ(display.Open(2, 1), platform::DD_OK);
    const std::uint16_t pixels[2] = {0xF800, 0x001F}; // red, blue
    display.Present(platform::Frame{.pixels = pixels, .width = 2, .height = 1, .stride = 2});
    const fs::path png = root_ / "shot.png";
    ASSERT_TRUE(display.WriteScreenshotPng(png.string().c_str()));
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1A\n");
    const auto idat = bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // zlib header, one final stored block of 7 bytes: filter 0, then RGB RGB.
    EXPECT_EQ(bytes.substr(idat + 4, 14),
              std::string("\x78\x01\x01\x07\x00\xF8\xFF\x00\xFF\x00\x00\x00\x00\xFF", 14));
}
