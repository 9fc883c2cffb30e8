#include "song_builder.h"

#include <cctype>
#include <stdexcept>

namespace {

// Words split at spaces; a bar line is a word of its own even when it touches another.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    auto separator = [&text](std::size_t k) {
        return std::isspace(static_cast<unsigned char>(text[k])) || text[k] == '|';
    };
    while (i < text.size()) {
        if (text[i] == '|') {
            out.push_back(text.substr(i++, 1));
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && !separator(j))
            ++j;
        out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

int PitchClass(std::string_view name, std::size_t& pos) {
    static constexpr int kNatural[7] = {9, 11, 0, 2, 4, 5, 7}; // a..g
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name.at(pos))));
    if (letter < 'a' || letter > 'g')
        throw std::invalid_argument("bad note name in " + std::string(name));
    int pc = kNatural[letter - 'a'];
    ++pos;
    if (pos < name.size() && name[pos] == '#')
        ++pc, ++pos;
    else if (pos + 1 < name.size() && name[pos] == 'b' &&
             (std::isdigit(static_cast<unsigned char>(name[pos + 1])) || name[pos + 1] == ':' ||
              std::isalpha(static_cast<unsigned char>(name[pos + 1]))))
        --pc, ++pos;
    return (pc + 12) % 12;
}

int Key(std::string_view name) {
    std::size_t pos = 0;
    const int pc = PitchClass(name, pos);
    if (pos >= name.size() || !std::isdigit(static_cast<unsigned char>(name[pos])))
        throw std::invalid_argument("note without octave: " + std::string(name));
    const int octave = name[pos] - '0';
    return 12 * (octave + 1) + pc;
}

std::uint32_t Sixteenths(std::string_view token) {
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos)
        throw std::invalid_argument("note without length: " + std::string(token));
    const std::string digits(token.substr(colon + 1));
    const int n = std::stoi(digits);
    if (n <= 0)
        throw std::invalid_argument("bad length: " + std::string(token));
    return static_cast<std::uint32_t>(n) * kSixteenth;
}

void CheckBar(std::uint32_t at, std::string_view text) {
    if (at % kBar != 0)
        throw std::invalid_argument("bar line off the beat in: " + std::string(text.substr(0, 60)));
}

} // namespace

std::vector<Chord> ParseChords(std::string_view text) {
    std::vector<Chord> chords;
    std::uint32_t at = 0;
    for (std::string_view token : Tokens(text)) {
        if (token == "|") {
            CheckBar(at, text);
            continue;
        }
        std::size_t pos = 0;
        const int root = PitchClass(token, pos);
        const std::string_view quality = token.substr(pos, token.find(':') - pos);
        std::vector<int> intervals;
        if (quality.empty())
            intervals = {0, 4, 7};
        else if (quality == "m")
            intervals = {0, 3, 7};
        else if (quality == "7")
            intervals = {0, 4, 7, 10};
        else if (quality == "m7")
            intervals = {0, 3, 7, 10};
        else if (quality == "maj7")
            intervals = {0, 4, 7, 11};
        else if (quality == "sus4")
            intervals = {0, 5, 7};
        else if (quality == "7sus4")
            intervals = {0, 5, 7, 10};
        else
            throw std::invalid_argument("unknown chord " + std::string(token));
        Chord chord{root, {}, at, Sixteenths(token)};
        for (int i : intervals)
            chord.tones.push_back((root + i) % 12);
        at += chord.length;
        chords.push_back(std::move(chord));
    }
    return chords;
}

std::vector<int> Voicing(const Chord& chord, int lowKey) {
    std::vector<int> keys;
    for (int pc : chord.tones) {
        int key = lowKey + ((pc - lowKey) % 12 + 12) % 12;
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

int BassKey(int pitchClass) {
    return 36 + (pitchClass % 12 + 12) % 12;
}

Song::Song(std::string title, double beatsPerMinute, int bars) : bars_(bars) {
    MidiTrack conductor(std::move(title));
    conductor.TimeSignature(0, 4, 2);
    conductor.Tempo(0, beatsPerMinute);
    tracks_.push_back(std::move(conductor));
}

MidiTrack& Song::Part(const std::string& name, int channel, int program, int volume, int pan, int reverb) {
    MidiTrack track(name);
    if (channel != kDrumChannel)
        track.Program(0, channel, program);
    track.Control(0, channel, 7, volume);
    track.Control(0, channel, 10, pan);
    track.Control(0, channel, 91, reverb);
    tracks_.push_back(std::move(track));
    return tracks_.back();
}

void Song::Line(MidiTrack& track, int channel, std::string_view notes, int velocity, double legato,
                int transpose) {
    std::uint32_t at = 0;
    for (std::string_view token : Tokens(notes)) {
        if (token == "|") {
            CheckBar(at, notes);
            continue;
        }
        const std::uint32_t length = Sixteenths(token);
        const std::string_view keys = token.substr(0, token.find(':'));
        if (keys != "r") {
            std::size_t begin = 0;
            while (begin <= keys.size()) {
                std::size_t end = keys.find('+', begin);
                if (end == std::string_view::npos)
                    end = keys.size();
                std::string_view one = keys.substr(begin, end - begin);
                int v = velocity;
                if (!one.empty() && one.back() == '>') {
                    v = std::min(127, velocity + 18);
                    one.remove_suffix(1);
                }
                const auto sounding = static_cast<std::uint32_t>(std::max(1.0, length * legato));
                track.Note(at, sounding, channel, Key(one) + transpose, v);
                begin = end + 1;
            }
        }
        at += length;
    }
    if (at != Length())
        throw std::invalid_argument("part " + track.name() + " is " + std::to_string(at / kSixteenth) +
                                    " sixteenths long, the song " + std::to_string(Length() / kSixteenth));
}

void Song::DrumBar(MidiTrack& track, int bar, const std::vector<std::pair<int, std::string_view>>& patterns) {
    for (const auto& [key, steps] : patterns) {
        if (steps.size() != 16)
            throw std::invalid_argument("a drum bar has 16 steps");
        for (std::uint32_t i = 0; i < 16; ++i) {
            const char c = steps[i];
            if (c == '.')
                continue;
            const int velocity = c == 'X'   ? 118
                                 : c == 'x' ? 92
                                 : c == 'o' ? 58
                                            : throw std::invalid_argument("bad step");
            track.Note(bar * kBar + i * kSixteenth, kSixteenth, kDrumChannel, key, velocity);
        }
    }
}

void Song::Write(const std::filesystem::path& path) const {
    WriteMidi(path, {tracks_.begin(), tracks_.end()}, Length());
}
