/*
 * Defines result codes as signed 32-bit numbers whose sign tells failure from success, so callers
 * test them with Failed or Succeeded rather than against one value.
 */
#pragma once
// Result codes of the platform services, with the values the game expects of them.
#include <cstdint>

namespace platform {

using HResult = std::int32_t;

inline constexpr HResult S_OK = 0;
inline constexpr HResult DD_OK = 0;
inline constexpr HResult DS_OK = 0;
inline constexpr HResult DI_OK = 0;
// The cast turns the set top bit into the sign: 0x80004005 becomes -2147467259, which Failed
// recognises. A failure code written without that bit would pass as success.
inline constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
inline constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);
inline constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
// The same value as E_FAIL, as is DSERR_GENERIC: a comparison cannot tell them apart, and a switch
// cannot have a case for both.
inline constexpr HResult DDERR_GENERIC = E_FAIL;
inline constexpr HResult DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HResult DDERR_INVALIDRECT = static_cast<HResult>(0x88760096u);
inline constexpr HResult DDERR_INVALIDMODE = static_cast<HResult>(0x887600F0u);
inline constexpr HResult DDERR_UNSUPPORTEDMODE = static_cast<HResult>(0x8876024Eu);
inline constexpr HResult DDERR_SURFACELOST = static_cast<HResult>(0x887601C2u);
inline constexpr HResult DDERR_WASSTILLDRAWING = static_cast<HResult>(0x8876021Cu);
inline constexpr HResult DDERR_NOTLOCKED = static_cast<HResult>(0x887602E6u);
inline constexpr HResult DDERR_CANTCREATEDC = static_cast<HResult>(0x887602A1u);
inline constexpr HResult DIERR_INPUTLOST = static_cast<HResult>(0x8007001Eu);
inline constexpr HResult DIERR_NOTACQUIRED = static_cast<HResult>(0x8007000Cu);
inline constexpr HResult DSERR_GENERIC = E_FAIL;
inline constexpr HResult DSERR_BADFORMAT = static_cast<HResult>(0x88780064u);
inline constexpr HResult DSERR_INVALIDPARAM = E_INVALIDARG;

constexpr bool Failed(HResult r) {
    return r < 0;
}
// Zero is not the only success: positive codes count as well, so comparing with S_OK is stricter
// than this.
constexpr bool Succeeded(HResult r) {
    return r >= 0;
}

// Looks a code up by its name ("DDERR_SURFACELOST"), for scripts and test tables.
bool ResultFromName(const char* name, HResult* out);

} // namespace platform
