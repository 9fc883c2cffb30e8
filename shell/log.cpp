/*
 * Appends lines to a log file that is opened and closed for each message, so earlier lines are
 * already handed over if the game stops suddenly. Nothing is written until ResetLog sets
 * `logEnabled`.
 */
#include "shell/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "platform/services/log_location.h"

std::int32_t logEnabled = 0;

int LogMessage(const char* format, ...) {
    if (logEnabled == 0) {
        return 1;
    }
    std::FILE* file = std::fopen(platform::LogFilePath(), "a+");
    if (file == nullptr) {
        platform::LogWriteFailed(errno);
        return 0;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    // The log is a text file of the game's own platform: lines end in CR LF.
    std::fputs("\r\n", file);
    if (std::fclose(file) != 0) {
        platform::LogWriteFailed(errno);
    }
    return 1;
}

int ResetLog() {
    // Set before the file is opened, so after a failure here later messages still try to write.
    logEnabled = 1;
    std::FILE* file = std::fopen(platform::LogFilePath(), "wb");
    if (file == nullptr) {
        platform::LogWriteFailed(errno);
        return 0;
    }
    std::fclose(file);
    return 1;
}
