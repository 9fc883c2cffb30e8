#include "platform/services/log_location.h"

namespace platform {

namespace {
std::string& Path() {
    static std::string path = "log.txt";
    return path;
}
} // namespace

const char* LogFilePath() {
    return Path().c_str();
}

void SetLogFolder(const std::string& folder) {
    Path() = folder.empty() ? "log.txt" : folder + "/log.txt";
}

} // namespace platform
