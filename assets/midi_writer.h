#pragma once
// Standard MIDI files, format 1: a conductor track and one track per part.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

inline constexpr int kTicksPerQuarter = 480;
inline constexpr int kDrumChannel = 9; // the tenth channel

class MidiTrack {
  public:
    explicit MidiTrack(std::string name);
    void Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity);
    void Program(std::uint32_t tick, int channel, int program);
    void Control(std::uint32_t tick, int channel, int controller, int value);
    void Tempo(std::uint32_t tick, double beatsPerMinute);
    void TimeSignature(std::uint32_t tick, int numerator, int denominatorPower);

    struct Event {
        std::uint32_t tick;
        int order; // at one tick: note-offs first, then settings, then note-ons
        std::vector<std::uint8_t> bytes;
    };
    const std::string& name() const { return name_; }
    const std::vector<Event>& events() const { return events_; }

  private:
    void Add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes);
    std::string name_;
    std::vector<Event> events_;
};

// Every track ends at endTick, so the song loops on a whole bar.
void WriteMidi(const std::filesystem::path& path, const std::vector<MidiTrack>& tracks,
               std::uint32_t endTick);
