#include "platform/services/file_claim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::optional<FileClaim> FileClaim::Take(const std::string& path, Outcome* outcome, std::string* reason) {
    auto say = [&](Outcome what, const char* why) {
        if (outcome) {
            *outcome = what;
        }
        if (reason) {
            *reason = why;
        }
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        say(Outcome::Failed, std::strerror(errno));
        return std::nullopt;
    }
    // An open file description's lock: two claims in one process exclude each
    // other as two games do, and closing any other descriptor of the file
    // (the game's log opens and closes it for every line) keeps it.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EAGAIN || error == EACCES) {
            say(Outcome::Taken, "another game is writing it");
        } else {
            say(Outcome::Failed, std::strerror(error));
        }
        return std::nullopt;
    }
    say(Outcome::Claimed, "");
    return FileClaim(fd);
}

void FileClaim::Close(int fd) {
    ::close(fd);
}

} // namespace platform
