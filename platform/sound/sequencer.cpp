/*
 * Turns a MIDI song into events timed in microseconds and plays them into a synthesiser at the
 * matching output frames. Start and Stop only leave flags, which Prepare acts on at the next
 * Render or Skip, where the synthesiser is at hand. Render then takes turns between sending the
 * events due at the current position and rendering up to the next event or the end of the pass.
 * Skip advances the same position and event index without producing sound.
 */
#include "platform/sound/sequencer.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// Microseconds from tick 0 to `tick` along the tempo map, walked forward.
class TempoClock {
  public:
    TempoClock(const MidiSong& song) : song_(song) {}

    // Ticks must not go back from call to call, as index_ only moves forward, and the first tempo
    // has to stand at tick 0. With 480 ticks to the quarter, 500000 microseconds per quarter and
    // 250000 from tick 480 on, tick 960 gives 500000 + 250000 = 750000.
    std::uint64_t Micros(std::uint32_t tick) {
        while (index_ + 1 < song_.tempos.size() && song_.tempos[index_ + 1].tick <= tick) {
            baseMicros_ += Span(song_.tempos[index_ + 1].tick - song_.tempos[index_].tick,
                                song_.tempos[index_].microsPerQuarter);
            ++index_;
        }
        const auto& tempo = song_.tempos[index_];
        return baseMicros_ + Span(tick - tempo.tick, tempo.microsPerQuarter);
    }

  private:
    std::uint64_t Span(std::uint32_t ticks, std::uint32_t microsPerQuarter) const {
        // Widened before multiplying, since the product easily outgrows 32 bits.
        return static_cast<std::uint64_t>(ticks) * microsPerQuarter / song_.ticksPerQuarter;
    }

    const MidiSong& song_;
    std::size_t index_ = 0;
    std::uint64_t baseMicros_ = 0;
};

// The shortest pass the sequencer plays: even a song of a few microseconds
// then lets the audio thread get through a buffer in bounded work.
std::uint64_t MinimumLoopFrames(int rate) {
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(rate) / 1000);
}

} // namespace

Sequence MakeSequence(const MidiSong& song) {
    Sequence sequence;
    // Without these the clock would divide by zero or read an empty tempo map; the caller gets a
    // sequence with no events and no length.
    if (song.ticksPerQuarter == 0 || song.tempos.empty()) {
        return sequence;
    }
    sequence.events.reserve(song.events.size());
    TempoClock clock(song);
    for (const auto& e : song.events) {
        sequence.events.push_back(SequenceEvent{clock.Micros(e.tick), e.status, e.data1, e.data2});
    }
    // Asked last, because the clock cannot go back to earlier events.
    sequence.lengthMicros = clock.Micros(song.lengthTicks);
    return sequence;
}

void SendEvent(Synth& synth, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80:
        synth.NoteOff(channel, data1);
        break;
    case 0x90:
        // A note-on with velocity 0 is MIDI's other way to write a note-off.
        if (data2 == 0) {
            synth.NoteOff(channel, data1);
        } else {
            synth.NoteOn(channel, data1, data2);
        }
        break;
    case 0xB0:
        synth.ControlChange(channel, data1, data2);
        break;
    case 0xC0:
        synth.ProgramChange(channel, data1);
        break;
    case 0xE0:
        // Two 7-bit halves, the low one first: 0 and 64 make 8192, the centre of the bend range.
        synth.PitchBend(channel, data1 | (data2 << 7));
        break;
    default:
        break; // key and channel pressure: the songs do not rely on them
    }
}

void Sequencer::Start(std::shared_ptr<const Sequence> sequence, std::uint32_t repeats, double tempoFactor) {
    sequence_ = std::move(sequence);
    playing_ = sequence_ != nullptr;
    resetPending_ = true;
    repeatsLeft_ = repeats;
    tempoFactor_ = tempoFactor > 0.0 ? tempoFactor : 1.0;
    // Differs from the synthesiser's real rate, so Prepare works out the frame figures anew for
    // this song and tempo.
    rate_ = 0;
    position_ = 0;
    next_ = 0;
}

void Sequencer::Stop() {
    cutPending_ = true;
    playing_ = false;
}

void Sequencer::Clear() {
    sequence_.reset();
    playing_ = false;
    position_ = 0;
    next_ = 0;
}

std::uint64_t Sequencer::EventFrame(std::size_t index) const {
    // Rounded down: at 44100 frames per second, 1000 microseconds come to frame 44, and at double
    // tempo to frame 22.
    return static_cast<std::uint64_t>(static_cast<double>(sequence_->events[index].micros) * framesPerMicro_);
}

bool Sequencer::DispatchDue(Synth& synth, int& budget) {
    const auto& events = sequence_->events;
    for (;;) {
        while (next_ < events.size() && EventFrame(next_) <= position_) {
            if (budget == 0) {
                return false;
            }
            --budget;
            const auto& e = events[next_++];
            SendEvent(synth, e.status, e.data1, e.data2);
        }
        // Tested only after the due events have gone out, so a note-off exactly at the end of the
        // pass is still sent. Events later than the end are dropped.
        if (position_ < loopFrames_) {
            return true;
        }
        if (repeatsLeft_ == 0) {
            playing_ = false;
            synth.AllNotesOff();
            return true;
        }
        if (repeatsLeft_ != kRepeatForever) {
            --repeatsLeft_;
        }
        position_ = 0;
        next_ = 0;
    }
}

void Sequencer::Prepare(Synth& synth) {
    if (resetPending_) {
        // Reset goes first, as it would wipe out what SongStarted sets up. It also takes the place
        // of a pending cut.
        synth.Reset();
        if (playing_) {
            synth.SongStarted(*sequence_, tempoFactor_);
        }
        resetPending_ = false;
        cutPending_ = false;
    }
    if (cutPending_) {
        synth.AllSoundsOff();
        cutPending_ = false;
    }
    if (playing_ && rate_ != synth.SampleRate()) {
        rate_ = synth.SampleRate();
        framesPerMicro_ = static_cast<double>(rate_) / (1e6 * tempoFactor_);
        const auto length =
            static_cast<std::uint64_t>(static_cast<double>(sequence_->lengthMicros) * framesPerMicro_);
        loopFrames_ = std::max(length, MinimumLoopFrames(rate_));
    }
}

void Sequencer::SendSettings(Synth& synth, std::size_t from, std::size_t to) const {
    for (std::size_t i = from; i < to; ++i) {
        const auto& e = sequence_->events[i];
        const int kind = e.status & 0xF0;
        if (kind == 0xB0 || kind == 0xC0 || kind == 0xE0) {
            SendEvent(synth, e.status, e.data1, e.data2);
        }
    }
}

void Sequencer::Skip(Synth& synth, std::uint64_t frames) {
    Prepare(synth);
    if (!playing_ || frames == 0) {
        return;
    }
    synth.AllSoundsOff();
    const std::size_t count = sequence_->events.size();
    std::uint64_t target = position_ + frames;
    if (target >= loopFrames_) {
        // The rest of this pass, then whole passes: one pass's settings leave
        // the channels as any number of them would.
        SendSettings(synth, next_, count);
        // With a pass of 1000 frames, position 900 and 2300 frames to skip, `target` is 3200:
        // three new passes begin and the song stands at frame 200 of the last. With only two
        // repeats left it would have ended on the way.
        const std::uint64_t passes = target / loopFrames_;
        if (repeatsLeft_ != kRepeatForever && passes > repeatsLeft_) {
            playing_ = false;
            position_ = 0;
            next_ = 0;
            return;
        }
        if (repeatsLeft_ != kRepeatForever) {
            repeatsLeft_ -= static_cast<std::uint32_t>(passes);
        }
        if (passes > 1) {
            SendSettings(synth, 0, count);
        }
        target %= loopFrames_;
        next_ = 0;
    }
    // As after rendering up to `target`: what lies before it has been sent.
    const std::size_t from = next_;
    // Strictly before: an event on `target` itself, a note included, is left for the next Render
    // to send.
    while (next_ < count && EventFrame(next_) < target) {
        ++next_;
    }
    SendSettings(synth, from, next_);
    position_ = target;
}

void Sequencer::Render(Synth& synth, float* stereo, int frames) {
    Prepare(synth);
    int budget = kMaxEventsPerRender;
    int done = 0;
    while (done < frames) {
        auto chunk = static_cast<std::uint64_t>(frames - done);
        bool behind = false;
        if (playing_) {
            behind = !DispatchDue(synth, budget);
        }
        if (playing_ && !behind) {
            // DispatchDue has sent everything up to position_, so the boundary lies at least one
            // frame ahead and the loop always gets on.
            const auto boundary =
                next_ < sequence_->events.size() ? std::min(EventFrame(next_), loopFrames_) : loopFrames_;
            chunk = std::min(chunk, boundary - position_);
        }
        synth.Render(stereo + 2 * done, static_cast<int>(chunk));
        done += static_cast<int>(chunk);
        if (playing_ && !behind) {
            position_ += chunk;
        }
    }
}

} // namespace platform
