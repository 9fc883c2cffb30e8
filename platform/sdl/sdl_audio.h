#pragma once
// The real audio output: one SDL audio device, 16-bit stereo at 44.1 or 48 kHz
// with a device buffer of 512 frames, fed by the mixer on SDL's audio thread.
// Sound buffers are converted with SDL's own converter.
namespace platform::sdl {

// Installs the SDL device as the output's device; it opens when the output is first used.
void InstallAudio();
void UninstallAudio();

} // namespace platform::sdl
