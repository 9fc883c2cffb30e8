/*
 * Moves a claim's descriptor between objects and closes it at the end; -1 marks an object that
 * holds none, so nothing closes twice.
 */
#include "platform/services/file_claim.h"

#include <utility>

namespace platform {

FileClaim::FileClaim(FileClaim&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileClaim& FileClaim::operator=(FileClaim&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            Close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileClaim::~FileClaim() {
    if (fd_ >= 0) {
        Close(fd_);
    }
}

} // namespace platform
