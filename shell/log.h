#pragma once
// The diagnostic log: "log.txt" in the working directory (or the folder the
// program chose for it), one Windows-1251 line per call, written only after
// ResetLog has switched it on.
#include <cstdint>

extern std::int32_t logEnabled;

// printf-style; returns 1 when logging is off or the line was written, 0 when
// the file cannot be opened.
int LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Switches logging on and empties "log.txt"; 1 on success, 0 when the file
// cannot be created (logging stays on).
int ResetLog();
