/*
 * Opens a regular file by its converted path and maps ranges of it with mmap. The object owns the
 * descriptor, while a view outlives it and ends with munmap, which needs the same length.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/services/file_view.h"
#include "platform/support/text.h"

namespace platform {

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::Open(const char* path, std::string* reason) {
    const std::string name = Cp1251ToUtf8(path);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return nullptr;
    }
    // The object owns the descriptor from here, so the return below closes it. A directory opens
    // for reading but is turned away there, with `reason` left untouched.
    std::unique_ptr<ReadOnlyFile> file(new ReadOnlyFile(fd, 0));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return nullptr;
    }
    file->size_ = static_cast<std::uint64_t>(st.st_size);
    return file;
}

ReadOnlyFile::~ReadOnlyFile() {
    ::close(handle_);
}

const void* ReadOnlyFile::View(std::uint64_t offset, std::size_t length) const {
    void* view = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, handle_, static_cast<off_t>(offset));
    return view == MAP_FAILED ? nullptr : view;
}

void ReadOnlyFile::ReleaseView(const void* view, std::size_t length) {
    ::munmap(const_cast<void*>(view), length);
}

std::uint64_t ReadOnlyFile::ViewAlignment() {
    return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace platform
