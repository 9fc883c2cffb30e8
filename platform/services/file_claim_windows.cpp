// Windows has no advisory locks on a whole file: the claim locks one byte far
// past any end the file will have (the C runtime's locks reach up to 2 GB), so
// the game's own writes through other handles go on, and a second game's
// claim of the same byte is refused.
#include <fcntl.h>
#include <io.h>
#include <sys/locking.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/services/file_claim.h"

namespace platform {

namespace {
constexpr long kClaimedByte = 0x7FFF'FFF0;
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
    if (::_lseek(fd, kClaimedByte, SEEK_SET) < 0) {
        const int error = errno;
        ::_close(fd);
        say(Outcome::Failed, std::strerror(error));
        return std::nullopt;
    }
    // A lock that does not come at once on a file open for writing is another
    // claim's, whatever error number the runtime gives it.
    if (::_locking(fd, _LK_NBLCK, 1) != 0) {
        ::_close(fd);
        say(Outcome::Taken, "another game is writing it");
        return std::nullopt;
    }
    ::_lseek(fd, 0, SEEK_SET);
    say(Outcome::Claimed, "");
    return FileClaim(fd);
}

void FileClaim::Close(int fd) {
    ::_close(fd);
}

} // namespace platform
