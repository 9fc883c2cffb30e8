/*
 * Turns the name of a result code into its value by a linear search through a fixed table. Names
 * match exactly, including case.
 */
#include "platform/support/result.h"

#include <cstring>

namespace platform {

namespace {
struct NamedResult {
    const char* name;
    HResult value;
};
// A constant added to result.h can be found by name only once it has a row here. Names sharing a
// value, such as E_FAIL and DDERR_GENERIC, do no harm, as the lookup goes only from name to value.
constexpr NamedResult kNames[] = {
    {"S_OK", S_OK},
    {"DD_OK", DD_OK},
    {"DS_OK", DS_OK},
    {"DI_OK", DI_OK},
    {"E_FAIL", E_FAIL},
    {"E_INVALIDARG", E_INVALIDARG},
    {"E_OUTOFMEMORY", E_OUTOFMEMORY},
    {"DDERR_GENERIC", DDERR_GENERIC},
    {"DDERR_INVALIDPARAMS", DDERR_INVALIDPARAMS},
    {"DDERR_INVALIDRECT", DDERR_INVALIDRECT},
    {"DDERR_INVALIDMODE", DDERR_INVALIDMODE},
    {"DDERR_UNSUPPORTEDMODE", DDERR_UNSUPPORTEDMODE},
    {"DDERR_SURFACELOST", DDERR_SURFACELOST},
    {"DDERR_WASSTILLDRAWING", DDERR_WASSTILLDRAWING},
    {"DDERR_NOTLOCKED", DDERR_NOTLOCKED},
    {"DDERR_CANTCREATEDC", DDERR_CANTCREATEDC},
    {"DIERR_INPUTLOST", DIERR_INPUTLOST},
    {"DIERR_NOTACQUIRED", DIERR_NOTACQUIRED},
    {"DSERR_GENERIC", DSERR_GENERIC},
    {"DSERR_BADFORMAT", DSERR_BADFORMAT},
    {"DSERR_INVALIDPARAM", DSERR_INVALIDPARAM},
};
} // namespace

// Neither pointer may be null; on an unknown name *out keeps its old value.
bool ResultFromName(const char* name, HResult* out) {
    for (const auto& n : kNames) {
        if (std::strcmp(n.name, name) == 0) {
            *out = n.value;
            return true;
        }
    }
    return false;
}

} // namespace platform
