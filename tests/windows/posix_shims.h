#pragma once
// What the shared tests take from POSIX and the Windows C runtime spells
// otherwise, put in front of every test source of the Windows build.
#ifdef __cplusplus
#include <direct.h>
#include <io.h>
#include <process.h>

#include <cstring>

// mkdtemp: a fresh folder named after the pattern's trailing XXXXXX.
inline char* mkdtemp(char* pattern) {
    if (::_mktemp_s(pattern, std::strlen(pattern) + 1) != 0 || ::_mkdir(pattern) != 0) {
        return nullptr;
    }
    return pattern;
}
#endif
