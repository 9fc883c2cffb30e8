// On Windows a view is the file's bytes read into memory: the game maps small
// files once and only reads them, so a copy serves as well as a mapping and
// keeps the system's own headers out of the services.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/services/file_view.h"
#include "platform/support/text.h"

namespace platform {

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::Open(const char* path, std::string* reason) {
    const std::string utf8 = Cp1251ToUtf8(path);
    const std::filesystem::path name(std::u8string(utf8.begin(), utf8.end()));
    const int fd = ::_wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<ReadOnlyFile> file(new ReadOnlyFile(fd, 0));
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        return nullptr;
    }
    file->size_ = static_cast<std::uint64_t>(st.st_size);
    return file;
}

ReadOnlyFile::~ReadOnlyFile() {
    ::_close(handle_);
}

const void* ReadOnlyFile::View(std::uint64_t offset, std::size_t length) const {
    if (::_lseeki64(handle_, static_cast<__int64>(offset), SEEK_SET) < 0) {
        return nullptr;
    }
    // A zero-length view still needs an address of its own.
    char* bytes = static_cast<char*>(std::malloc(length == 0 ? 1 : length));
    std::size_t done = 0;
    while (bytes != nullptr && done < length) {
        const std::size_t chunk = std::min<std::size_t>(length - done, 1u << 30);
        const int n = ::_read(handle_, bytes + done, static_cast<unsigned>(chunk));
        if (n <= 0) {
            std::free(bytes);
            return nullptr;
        }
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

void ReadOnlyFile::ReleaseView(const void* view, std::size_t /*length*/) {
    std::free(const_cast<void*>(view));
}

std::uint64_t ReadOnlyFile::ViewAlignment() {
    return 65536; // the allocation granularity MapViewOfFile asks offsets to keep
}

} // namespace platform
