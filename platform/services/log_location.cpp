/*
 * Holds one path and one claim for the whole process. A claim is taken on the path current at that
 * moment, so the folder has to be set before ClaimLogFile.
 */
#include "platform/services/log_location.h"

#include <optional>

#include "platform/services/file_claim.h"
#include "platform/services/problems.h"

namespace platform {

namespace {
std::string& Path() {
    static std::string path = "log.txt";
    return path;
}

std::optional<FileClaim>& Claim() {
    static std::optional<FileClaim> claim;
    return claim;
}
} // namespace

const char* LogFilePath() {
    return Path().c_str();
}

void SetLogFolder(const std::string& folder) {
    Path() = folder.empty() ? "log.txt" : folder + "/log.txt";
}

bool ClaimLogFile(std::string* reason) {
    // The earlier claim is let go first, so it is not still held while the path is claimed again.
    Claim().reset();
    Claim() = FileClaim::Take(Path(), nullptr, reason);
    return Claim().has_value();
}

void ReleaseLogFile() {
    Claim().reset();
}

void LogWriteFailed(int error) {
    ReportWriteFailure("the log", Path(), error);
}

} // namespace platform
