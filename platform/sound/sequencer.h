#pragma once
// Plays a song's events into a synthesiser at their sample times. The
// sequencer is a plain state machine: the music performance guards it with
// the audio output's lock, and Render runs on the audio thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/midi_file.h"
#include "platform/sound/synth.h"

namespace platform {

struct SequenceEvent {
    std::uint64_t micros; // from the start of the song, the tempo map applied
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

// A song ready to play: events in microseconds and the song's length.
struct Sequence {
    std::vector<SequenceEvent> events;
    std::uint64_t lengthMicros = 0;
};

Sequence MakeSequence(const MidiSong& song);

inline constexpr std::uint32_t kRepeatForever = 0xFFFFFFFFu;

class Sequencer {
  public:
    // Events sent to the synthesiser in one Render at most. A song that asks
    // for more at one instant (thousands of notes at once) is spread over the
    // following buffers, its clock held meanwhile, so the audio thread never
    // stalls inside the synthesiser with the output locked.
    static constexpr int kMaxEventsPerRender = 256;

    // Plays `sequence` from its beginning, `repeats` more times after the
    // first (kRepeatForever: without end), at `tempoFactor` times its own tempo.
    // What was sounding is cut and the synthesiser reset at the next Render.
    void Start(std::shared_ptr<const Sequence> sequence, std::uint32_t repeats, double tempoFactor = 1.0);
    // Stops the song; every sounding note, a natural ending's release too, is
    // cut at the next Render.
    void Stop();
    // Forgets the song without touching the synthesiser.
    void Clear();

    bool Playing() const { return playing_; }
    const Sequence* Current() const { return sequence_.get(); }

    // Renders `frames` frames of the synthesiser into `stereo` (written, not
    // added), feeding it every event that falls inside them.
    void Render(Synth& synth, float* stereo, int frames);
    // Moves the song on by `frames` frames as rendering them would, without
    // rendering: what sounded is cut, the skipped notes never start, and the
    // channel settings met on the way (programs, controllers, bends) are sent.
    void Skip(Synth& synth, std::uint64_t frames);

  private:
    // A pending reset or cut, and the song's frames at the synthesiser's rate.
    void Prepare(Synth& synth);
    // Sends the channel settings among events [from, to) of the song.
    void SendSettings(Synth& synth, std::size_t from, std::size_t to) const;
    std::uint64_t EventFrame(std::size_t index) const;
    // Sends what is due, spending `budget`; false when it ran out first.
    bool DispatchDue(Synth& synth, int& budget);

    std::shared_ptr<const Sequence> sequence_;
    bool playing_ = false;
    bool resetPending_ = false;
    bool cutPending_ = false;
    std::uint32_t repeatsLeft_ = 0;
    double tempoFactor_ = 1.0;
    int rate_ = 0;
    double framesPerMicro_ = 0.0;
    std::uint64_t loopFrames_ = 0;
    std::uint64_t position_ = 0; // frames into the current pass
    std::size_t next_ = 0;       // first event not yet sent
};

void SendEvent(Synth& synth, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

} // namespace platform
