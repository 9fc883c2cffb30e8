#pragma once
// One writer per file: a game that writes a file (its log, a recording) holds
// it for as long as it runs, so a second game started in the same folder is
// told the file is taken instead of emptying it under the first one's feet.
// The claim is an advisory lock on the whole file, taken before anything is
// written and given back when the claim ends (or the process does).
#include <optional>
#include <string>

namespace platform {

class FileClaim {
  public:
    enum class Outcome { Claimed, Taken, Failed };

    // Opens (creating, never emptying) `path` and locks it. `Taken` when
    // another process holds it; `Failed` with the reason when it cannot be
    // opened. Only a claimed file comes back.
    static std::optional<FileClaim> Take(const std::string& path, Outcome* outcome, std::string* reason);

    FileClaim(FileClaim&& other) noexcept;
    FileClaim& operator=(FileClaim&& other) noexcept;
    FileClaim(const FileClaim&) = delete;
    FileClaim& operator=(const FileClaim&) = delete;
    ~FileClaim();

    // The descriptor holding the lock; the owner may write through it.
    int Descriptor() const { return fd_; }

  private:
    explicit FileClaim(int fd) : fd_(fd) {}
    // The system's close (file_claim_posix.cpp, file_claim_windows.cpp).
    static void Close(int fd);
    int fd_ = -1;
};

} // namespace platform
