#include "platform/sdl/fluid_synth.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/services/debug_output.h"
#include "platform/services/problems.h"

namespace platform::sdl {

namespace {

constexpr double kRoomSize = 0.5;
constexpr double kRoomDamping = 0.35;
constexpr double kRoomWidth = 0.8;
constexpr double kRoomLevel = 0.6;
// FluidSynth's own default of 0.2 leaves the songs buried, some 13 dB under
// the effects in play. With this gain, the FluidR3 set the songs are recorded
// through and the performance's +5 dB master volume on top, as the game sets
// it, the songs sit about 5 dB under the bombing and their peaks stay below
// the limiter's knee, so the music alone never makes it work.
constexpr double kSynthGain = 0.27;

// FluidSynth's messages, and those of the libraries below it that read
// soundfonts through GLib (which would print "CRITICAL **" lines on standard
// error), go to the debugger channel; the first error since a load began is
// kept to say why a soundfont did not load.
struct LibraryMessages {
    std::mutex mutex;
    std::string first;
};

LibraryMessages& Messages() {
    static LibraryMessages messages;
    return messages;
}

void KeepFirst(const std::string& text) {
    LibraryMessages& messages = Messages();
    const std::lock_guard lock(messages.mutex);
    if (messages.first.empty()) {
        messages.first = text;
    }
}

void CatchLibraryMessage(const gchar* domain, GLogLevelFlags /*level*/, const gchar* message,
                         gpointer /*data*/) {
    const std::string text =
        std::string(domain != nullptr ? domain : "glib") + ": " + (message != nullptr ? message : "");
    KeepFirst(text);
    OutputDebugStringA((text + "\n").c_str());
}

void ForwardLog(int level, const char* message, void* /*data*/) {
    if (level <= FLUID_ERR && message != nullptr) {
        KeepFirst(message);
    }
    // A fixed buffer: FluidSynth may log from the audio thread.
    char line[512];
    std::snprintf(line, sizeof line, "fluidsynth: %s\n", message != nullptr ? message : "");
    OutputDebugStringA(line);
}

std::string TakeFirstLibraryMessage() {
    LibraryMessages& messages = Messages();
    const std::lock_guard lock(messages.mutex);
    return std::exchange(messages.first, std::string());
}

void SilenceFluidLog() {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
        fluid_set_log_function(level, &ForwardLog, nullptr);
    }
    g_log_set_default_handler(&CatchLibraryMessage, nullptr);
}

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};

class FluidSynth final : public Synth {
  public:
    FluidSynth(std::unique_ptr<fluid_settings_t, SettingsDeleter> settings,
               std::unique_ptr<fluid_synth_t, SynthDeleter> synth, int rate)
        : settings_(std::move(settings)), synth_(std::move(synth)), rate_(rate) {}

    void NoteOn(int channel, int key, int velocity) override {
        fluid_synth_noteon(synth_.get(), channel, key, velocity);
    }
    void NoteOff(int channel, int key) override { fluid_synth_noteoff(synth_.get(), channel, key); }
    void ControlChange(int channel, int controller, int value) override {
        fluid_synth_cc(synth_.get(), channel, controller, value);
    }
    void ProgramChange(int channel, int program) override {
        fluid_synth_program_change(synth_.get(), channel, program);
    }
    // A cut leaves the reverb's lines ringing and nothing here empties them
    // completely, so the room is switched off until the next song starts.
    void AllSoundsOff() override {
        fluid_synth_all_sounds_off(synth_.get(), -1);
        fluid_synth_reverb_on(synth_.get(), -1, 0);
    }
    // The reset alone lets sounding voices ring out (and undoes a cut made just
    // before it), so the cut comes after it.
    void Reset() override {
        fluid_synth_system_reset(synth_.get());
        fluid_synth_all_sounds_off(synth_.get(), -1);
        fluid_synth_reverb_on(synth_.get(), -1, 1);
    }
    void PitchBend(int channel, int value) override { fluid_synth_pitch_bend(synth_.get(), channel, value); }
    void AllNotesOff() override { fluid_synth_all_notes_off(synth_.get(), -1); }
    void Render(float* stereo, int frames) override {
        if (frames > 0) {
            fluid_synth_write_float(synth_.get(), frames, stereo, 0, 2, stereo, 1, 2);
        }
    }
    int SampleRate() const override { return rate_; }

  private:
    // Declared first, so the synthesiser that uses the settings goes first.
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings_;
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth_;
    int rate_;
};

// FluidSynth reads a soundfont's samples with an OpenMP team, by default one
// thread per core, whose threads then spin on for a while after the load.
// Loading with the calling thread alone takes no longer here and leaves no
// team behind. The runtime comes with FluidSynth, so it is looked up rather
// than linked.
void LoadOnThisThreadAlone() {
    using SetThreadCount = void (*)(int);
    if (auto set = reinterpret_cast<SetThreadCount>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) {
        set(1);
    }
}

// Loading a soundfont takes tens of milliseconds: it is done on a thread of
// its own, so the first frame does not wait for it. Until it is loaded the
// synthesiser is silent and not ready, and the performance holds its song.
class LoadingFluidSynth final : public Synth {
  public:
    LoadingFluidSynth(const std::string& soundFont, int rate)
        : rate_(rate), loader_([this, soundFont] {
              LoadOnThisThreadAlone();
              synth_ = CreateFluidSynth(soundFont, rate_);
              ready_.store(synth_ != nullptr, std::memory_order_release);
          }) {}
    ~LoadingFluidSynth() override { loader_.join(); }
    LoadingFluidSynth(const LoadingFluidSynth&) = delete;
    LoadingFluidSynth& operator=(const LoadingFluidSynth&) = delete;

    void NoteOn(int channel, int key, int velocity) override {
        if (Ready()) {
            synth_->NoteOn(channel, key, velocity);
        }
    }
    void NoteOff(int channel, int key) override {
        if (Ready()) {
            synth_->NoteOff(channel, key);
        }
    }
    void ControlChange(int channel, int controller, int value) override {
        if (Ready()) {
            synth_->ControlChange(channel, controller, value);
        }
    }
    void ProgramChange(int channel, int program) override {
        if (Ready()) {
            synth_->ProgramChange(channel, program);
        }
    }
    void PitchBend(int channel, int value) override {
        if (Ready()) {
            synth_->PitchBend(channel, value);
        }
    }
    void AllNotesOff() override {
        if (Ready()) {
            synth_->AllNotesOff();
        }
    }
    void AllSoundsOff() override {
        if (Ready()) {
            synth_->AllSoundsOff();
        }
    }
    void Reset() override {
        if (Ready()) {
            synth_->Reset();
        }
    }
    void Render(float* stereo, int frames) override {
        if (Ready()) {
            synth_->Render(stereo, frames);
        } else if (frames > 0) {
            std::fill(stereo, stereo + 2 * frames, 0.0f);
        }
    }
    int SampleRate() const override { return rate_; }
    bool Ready() const override { return ready_.load(std::memory_order_acquire); }

  private:
    int rate_;
    std::unique_ptr<Synth> synth_; // written once by the loader, before ready_
    std::atomic<bool> ready_{false};
    std::thread loader_; // last: it starts once everything it uses exists
};

} // namespace

std::string FindSoundFont(const std::string& directory) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const char* preferred : {"default-GM.sf2", "TimGM6mb.sf2", "FluidR3_GM.sf2"}) {
        const fs::path path = fs::path(directory) / preferred;
        if (fs::is_regular_file(path, error)) {
            return path.string();
        }
    }
    std::vector<std::string> others;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".sf2" && fs::is_regular_file(it->path(), error)) {
            others.push_back(it->path().string());
        }
    }
    std::sort(others.begin(), others.end());
    return others.empty() ? std::string() : others.front();
}

std::unique_ptr<Synth> CreateFluidSynth(const std::string& soundFont, int sampleRate) {
    SilenceFluidLog();
    if (soundFont.empty() || sampleRate <= 0) {
        return nullptr;
    }
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    if (!settings) {
        return nullptr;
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", sampleRate);
    // A medium room around the band: each part sets how much of it it sends
    // there. No chorus, the soundfont's voices are wide enough.
    fluid_settings_setint(settings.get(), "synth.reverb.active", 1);
    fluid_settings_setnum(settings.get(), "synth.reverb.room-size", kRoomSize);
    fluid_settings_setnum(settings.get(), "synth.reverb.damp", kRoomDamping);
    fluid_settings_setnum(settings.get(), "synth.reverb.width", kRoomWidth);
    fluid_settings_setnum(settings.get(), "synth.reverb.level", kRoomLevel);
    fluid_settings_setint(settings.get(), "synth.chorus.active", 0);
    fluid_settings_setnum(settings.get(), "synth.gain", kSynthGain);
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth(new_fluid_synth(settings.get()));
    if (!synth) {
        return nullptr;
    }
    TakeFirstLibraryMessage();
    if (fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
        const std::string why = TakeFirstLibraryMessage();
        ReportProblem("the soundfont " + soundFont + " cannot be loaded" + (why.empty() ? "" : ": " + why) +
                      "; the music plays silent");
        return nullptr;
    }
    return std::make_unique<FluidSynth>(std::move(settings), std::move(synth), sampleRate);
}

SynthFactory FluidSynthFactory(const std::string& directory) {
    SilenceFluidLog();
    return [directory](int sampleRate) -> std::unique_ptr<Synth> {
        const std::string soundFont = FindSoundFont(directory);
        if (soundFont.empty()) {
            ReportProblem("there is no soundfont (.sf2) in " + directory);
            ReportProblem(
                "the game plays silent: without a soundfont it starts neither music nor sound effects");
            return nullptr;
        }
        // Only the header is read here: a file that is no soundfont fails
        // the performance's start at once, as a missing one does.
        if (sampleRate <= 0) {
            return nullptr;
        }
        if (fluid_is_soundfont(soundFont.c_str()) == 0) {
            ReportProblem("the soundfont " + soundFont + " is refused: not a soundfont");
            ReportProblem(
                "the game plays silent: without a soundfont it starts neither music nor sound effects");
            return nullptr;
        }
        return std::make_unique<LoadingFluidSynth>(soundFont, sampleRate);
    };
}

} // namespace platform::sdl
