#pragma once
// The system's part of file mapping: a regular file opened for reading by its
// Windows-1251 path, and read-only views of its bytes. One file per system
// (file_view_posix.cpp, file_view_windows.cpp).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class ReadOnlyFile {
  public:
    // nullptr when the path names no readable regular file; where the file
    // cannot be opened at all, `reason` says why.
    static std::unique_ptr<ReadOnlyFile> Open(const char* path, std::string* reason);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    std::uint64_t Size() const { return size_; }
    // `length` bytes from `offset` (a multiple of ViewAlignment()), or nullptr.
    const void* View(std::uint64_t offset, std::size_t length) const;
    static void ReleaseView(const void* view, std::size_t length);
    static std::uint64_t ViewAlignment();

  private:
    ReadOnlyFile(int handle, std::uint64_t size) : handle_(handle), size_(size) {}
    int handle_;
    std::uint64_t size_;
};

} // namespace platform
