/*
 * Connects the filled seams of one Backend to the platform's services for the lifetime of an
 * InstalledBackend. Constructor and destructor test the same stored members, so a seam that was
 * empty is neither installed nor reset. The objects behind the raw pointers are not owned here and
 * must outlive this one.
 */
#include "platform/backend/backend.h"

#include "platform/services/debug_output.h"
#include "platform/services/log_location.h"
#include "platform/services/problems.h"

namespace platform {

// The parameter is moved from here, so everything below has to read `backend_`, not `backend`.
InstalledBackend::InstalledBackend(Backend backend) : backend_(std::move(backend)) {
    if (backend_.clock != nullptr) {
        SetClockSource(backend_.clock);
    }
    if (backend_.debugOutput) {
        SetDebugOutputSink(backend_.debugOutput);
    }
    if (backend_.problems) {
        SetProblemSink(backend_.problems);
    }
    if (!backend_.logFolder.empty()) {
        SetLogFolder(backend_.logFolder);
    }
    if (backend_.messageBoxes != nullptr) {
        SetMessageBoxBackend(backend_.messageBoxes);
    }
    if (backend_.desktop != nullptr) {
        SetWindowBackend(backend_.desktop);
    }
    if (backend_.keyboard != nullptr) {
        SetInputBackend(backend_.keyboard);
    }
    if (backend_.display != nullptr) {
        SetDisplayOutput(backend_.display);
    }
    if (backend_.audioEvents) {
        SetAudioEventListener(backend_.audioEvents);
    }
    if (backend_.musicSynth) {
        SetSynthFactory(backend_.musicSynth);
    }
    if (backend_.audio != nullptr) {
        SetAudioDevice(backend_.audio);
    }
}

// The body runs while `backend_` is still whole; its function objects are destroyed only
// afterwards, when the sinks have already been reset.
InstalledBackend::~InstalledBackend() {
    // The audio device goes first: closing it stops the audio thread before
    // anything it plays from is taken away.
    if (backend_.audio != nullptr) {
        SetAudioDevice(nullptr);
    }
    if (backend_.musicSynth) {
        SetSynthFactory({});
    }
    if (backend_.audioEvents) {
        SetAudioEventListener({});
    }
    if (backend_.display != nullptr) {
        SetDisplayOutput(nullptr);
    }
    if (backend_.keyboard != nullptr) {
        SetInputBackend(nullptr);
    }
    if (backend_.desktop != nullptr) {
        SetWindowBackend(nullptr);
    }
    if (backend_.messageBoxes != nullptr) {
        SetMessageBoxBackend(nullptr);
    }
    if (!backend_.logFolder.empty()) {
        SetLogFolder("");
    }
    if (backend_.problems) {
        SetProblemSink({});
    }
    if (backend_.debugOutput) {
        SetDebugOutputSink({});
    }
    if (backend_.clock != nullptr) {
        // Last, as it was installed first: the resets above still run with the backend's clock in
        // place.
        SetClockSource(nullptr);
    }
}

} // namespace platform
