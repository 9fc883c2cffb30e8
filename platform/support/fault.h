#pragma once
// Failure injection: a test or a sim script asks that the Nth next call of a
// platform operation fail with a given code. Every platform operation that can
// fail asks here first, under the operation's own name ("Blt", "CreateSurface"),
// or under its object's name and its own ("Keyboard.Acquire",
// "DirectSound.SetCooperativeLevel"). A call of "Object.Op" counts for that
// name and for the plain "Op" alike, so the plain name still counts every
// object's calls and the full one only that object's.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/support/result.h"

namespace platform {

// Arms the nth next call (1 = the very next) of `operation` to fail. Without a
// code the operation fails with its usual failure.
void InjectFailure(std::string_view operation, int nth = 1, std::optional<HResult> code = std::nullopt);

// Called by an operation on every call; counts the call (under both of its
// names) and returns the code it must fail with, if one is armed for this call.
std::optional<HResult> InjectedFailure(std::string_view operation, HResult usualFailure);

// Forgets every armed failure and every call count.
void ClearInjectedFailures();

} // namespace platform
