// Windows has no advisory locks on a whole file: the claim locks one byte far
// past any end the file will have, so the game's own writes through other
// handles go on, and a second game's claim of the same byte is refused.
#include <fcntl.h>
#include <io.h>
#include <sys/locking.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/services/file_claim.h"

namespace platform {

namespace {
// 1 TiB: far past any end, yet a position every file system Wine serves
// (ext4 stops at 16 TiB) lets the file be seeked to.
constexpr __int64 kClaimedByte = 0x0100'0000'0000;
} // namespace

std::optional<FileClaim> FileClaim::Take(const std::string& path, Outcome* outcome, std::string* reason) {
    auto say = [&](Outcome what, const char* why) {
        if (outcome) {
            *outcome = what;
        }
        if (reason) {
            *reason = why;
        }
    };
    const std::filesystem::path name(std::u8string(path.begin(), path.end()));
    const int fd =
        ::_wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        say(Outcome::Failed, std::strerror(errno));
        return std::nullopt;
    }
    if (::_lseeki64(fd, kClaimedByte, SEEK_SET) < 0 || ::_locking(fd, _LK_NBLCK, 1) != 0) {
        const int error = errno;
        ::_close(fd);
        if (error == EACCES || error == EDEADLOCK) {
            say(Outcome::Taken, "another game is writing it");
        } else {
            say(Outcome::Failed, std::strerror(error));
        }
        return std::nullopt;
    }
    ::_lseeki64(fd, 0, SEEK_SET);
    say(Outcome::Claimed, "");
    return FileClaim(fd);
}

FileClaim::FileClaim(FileClaim&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileClaim& FileClaim::operator=(FileClaim&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::_close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileClaim::~FileClaim() {
    if (fd_ >= 0) {
        ::_close(fd_);
    }
}

} // namespace platform
