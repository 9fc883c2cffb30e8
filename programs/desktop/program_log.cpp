/*
 * Writes problem lines to standard error and starts the log only once its file is claimed, so a
 * refused claim never reaches ResetLog.
 */
#include "programs/desktop/program_log.h"

#include <cstdio>
#include <string>

#include "platform/services/log_location.h"
#include "shell/log.h"

namespace desktop {

void SayProblem(std::string_view line) {
    // The length bounds the print, since a string_view need not end in a null.
    std::fprintf(stderr, "velmora2: %.*s\n", static_cast<int>(line.size()), line.data());
}

void StartLog() {
    std::string reason;
    if (platform::ClaimLogFile(&reason)) {
        ResetLog();
    } else {
        std::fprintf(stderr, "velmora2: %s cannot be written (%s); playing without a log\n",
                     platform::LogFilePath(), reason.c_str());
    }
}

} // namespace desktop
