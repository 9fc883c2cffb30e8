#include "song_builder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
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

// The dynamics marks and the velocities they stand for.
bool DynamicsMark(std::string_view token, int& velocity) {
    static constexpr std::pair<std::string_view, int> kMarks[] = {{"pp", 36}, {"p", 50}, {"mp", 64},
                                                                  {"mf", 80}, {"f", 96}, {"ff", 112}};
    for (const auto& [mark, v] : kMarks) {
        if (token == mark) {
            velocity = v;
            return true;
        }
    }
    return false;
}

// How much harder a note is played where it falls in the bar: the downbeat
// most, then the middle of the bar, the other beats, and the notes between.
int MetricAccent(std::uint32_t tick) {
    const std::uint32_t step = (tick % kBar) / kSixteenth;
    if (tick % kSixteenth != 0)
        return -8;
    if (step == 0)
        return 10;
    if (step == 8)
        return 5;
    if (step % 4 == 0)
        return 2;
    return step % 2 == 0 ? -3 : -7;
}

int Clamp(int velocity) {
    return std::clamp(velocity, 1, 127);
}

// A pattern of 16 steps a bar, with the loudness in force at each step.
struct Step {
    char what;
    int velocity;
};

std::vector<Step> Steps(std::string_view pattern, std::uint32_t songLength, const std::string& part) {
    std::vector<Step> steps;
    int velocity = 80;
    for (std::string_view token : Tokens(pattern)) {
        if (token == "|") {
            if (steps.size() % 16 != 0)
                throw std::invalid_argument(part + ": bar line off the beat after bar " +
                                            std::to_string(steps.size() / 16) + " in " +
                                            std::string(pattern.substr(0, 40)));
            continue;
        }
        if (DynamicsMark(token, velocity))
            continue;
        for (char c : token)
            steps.push_back({c, velocity});
    }
    if (steps.size() * kSixteenth != songLength)
        throw std::invalid_argument(part + " has " + std::to_string(steps.size()) + " steps, the song " +
                                    std::to_string(songLength / kSixteenth));
    return steps;
}

const Chord& ChordAt(const std::vector<Chord>& chords, std::uint32_t tick) {
    for (const Chord& c : chords)
        if (tick >= c.start && tick < c.start + c.length)
            return c;
    throw std::invalid_argument("no chord at tick " + std::to_string(tick));
}

// Steps that hold the note struck at `i`.
std::uint32_t HeldSteps(const std::vector<Step>& steps, std::size_t i) {
    std::size_t j = i + 1;
    while (j < steps.size() && steps[j].what == '-')
        ++j;
    return static_cast<std::uint32_t>(j - i);
}

std::uint32_t Sounding(std::uint32_t steps, double legato) {
    return static_cast<std::uint32_t>(std::max(1.0, steps * kSixteenth * legato));
}

} // namespace

std::vector<Chord> ParseChords(std::string_view text) {
    static const std::map<std::string_view, std::vector<int>> kQualities = {
        {"", {0, 4, 7}},         {"m", {0, 3, 7}},    {"7", {0, 4, 7, 10}},    {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"sus4", {0, 5, 7}}, {"7sus4", {0, 5, 7, 10}}};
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
        const auto found = kQualities.find(quality);
        if (found == kQualities.end())
            throw std::invalid_argument("unknown chord " + std::string(token));
        Chord chord{root, {}, at, Sixteenths(token)};
        for (int i : found->second)
            chord.tones.push_back((root + i) % 12);
        at += chord.length;
        chords.push_back(std::move(chord));
    }
    return chords;
}

std::vector<Chord> Fifths(const std::vector<Chord>& chords) {
    std::vector<Chord> out = chords;
    for (Chord& c : out)
        c.tones = {c.root, (c.root + 7) % 12};
    return out;
}

std::vector<int> Voicing(const Chord& chord, int lowKey) {
    std::vector<int> keys;
    for (int pc : chord.tones) {
        int key = lowKey + ((pc - lowKey) % 12 + 12) % 12;
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::string Repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
        out += ' ';
    }
    return out;
}

// A channel's volume controller sets its loudness as the square of volume/127.
Song::Song(std::string title, double beatsPerMinute, int bars, double levelDecibels)
    : bars_(bars), volumeScale_(std::pow(10.0, levelDecibels / 40.0)) {
    MidiTrack conductor(std::move(title));
    conductor.TimeSignature(0, 4, 2);
    conductor.Tempo(0, beatsPerMinute);
    tracks_.push_back(std::move(conductor));
}

MidiTrack& Song::Part(const std::string& name, int channel, int program, int volume, int pan, int reverb) {
    MidiTrack track(name);
    if (channel != kDrumChannel)
        track.Program(0, channel, program);
    track.Control(0, channel, 7, std::clamp(static_cast<int>(std::lround(volume * volumeScale_)), 0, 127));
    track.Control(0, channel, 10, pan);
    track.Control(0, channel, 91, reverb);
    tracks_.push_back(std::move(track));
    return tracks_.back();
}

void Song::Line(MidiTrack& track, int channel, std::string_view notes, double legato, int transpose) {
    std::uint32_t at = 0;
    int velocity = 80;
    for (std::string_view token : Tokens(notes)) {
        if (token == "|") {
            CheckBar(at, notes);
            continue;
        }
        if (DynamicsMark(token, velocity))
            continue;
        const std::uint32_t length = Sixteenths(token);
        const std::string_view keys = token.substr(0, token.find(':'));
        if (keys != "r") {
            std::size_t begin = 0;
            while (begin <= keys.size()) {
                std::size_t end = keys.find('+', begin);
                if (end == std::string_view::npos)
                    end = keys.size();
                std::string_view one = keys.substr(begin, end - begin);
                int v = velocity + MetricAccent(at);
                if (!one.empty() && one.back() == '>') {
                    v += 18;
                    one.remove_suffix(1);
                }
                const auto sounding = static_cast<std::uint32_t>(std::max(1.0, length * legato));
                track.Note(at, sounding, channel, Key(one) + transpose, Clamp(v));
                begin = end + 1;
            }
        }
        at += length;
    }
    if (at != Length())
        throw std::invalid_argument("part " + track.name() + " is " + std::to_string(at / kSixteenth) +
                                    " sixteenths long, the song " + std::to_string(Length() / kSixteenth));
}

void Song::Comp(MidiTrack& track, int channel, const std::vector<Chord>& chords, std::string_view pattern,
                int lowKey, double legato) {
    const std::vector<Step> steps = Steps(pattern, Length(), track.name());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const char c = steps[i].what;
        if (c == '.' || c == '-')
            continue;
        const auto at = static_cast<std::uint32_t>(i) * kSixteenth;
        const std::vector<int> voicing = Voicing(ChordAt(chords, at), lowKey);
        const std::uint32_t sounding = Sounding(HeldSteps(steps, i), legato);
        const int base = steps[i].velocity + MetricAccent(at);
        if (c == 'X' || c == 'x' || c == 'o') {
            const int v = c == 'X' ? base + 16 : c == 'x' ? base : base - 22;
            for (int key : voicing)
                track.Note(at, sounding, channel, key, Clamp(v));
        } else if (c >= '1' && c <= '8') {
            const int index = (c - '1') % 4;
            const int octave = c >= '5' ? 12 : 0;
            const int key =
                voicing[std::min<std::size_t>(static_cast<std::size_t>(index), voicing.size() - 1)];
            track.Note(at, sounding, channel, key + octave, Clamp(base));
        } else {
            throw std::invalid_argument(track.name() + ": bad comping step " + std::string(1, c));
        }
    }
}

void Song::Bass(MidiTrack& track, int channel, const std::vector<Chord>& chords, std::string_view pattern,
                int lowKey, double legato) {
    const std::vector<Step> steps = Steps(pattern, Length(), track.name());
    auto rootKey = [lowKey](int pitchClass) { return lowKey + ((pitchClass - lowKey) % 12 + 12) % 12; };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const char c = steps[i].what;
        if (c == '.' || c == '-')
            continue;
        const auto at = static_cast<std::uint32_t>(i) * kSixteenth;
        const Chord& chord = ChordAt(chords, at);
        const int root = rootKey(chord.root);
        auto above = [&](int pitchClass) { return root + ((pitchClass - chord.root) % 12 + 12) % 12; };
        int key = 0;
        switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'R':
            key = root;
            break;
        case 'T':
            key = above(chord.tones[1]);
            break;
        case 'F':
            key = above(chord.tones[2]);
            break;
        case 'S':
            key = chord.tones.size() > 3 ? above(chord.tones[3]) : root + 12;
            break;
        case 'O':
            key = root + 12;
            break;
        case 'L':
            key = above(chord.tones[2]) - 12;
            break;
        case 'W':
            key = root + 2;
            break;
        case 'A': {
            const std::uint32_t next = (at / kBar + 1) * kBar;
            key = rootKey(ChordAt(chords, next % Length()).root) - 1;
            break;
        }
        default:
            throw std::invalid_argument(track.name() + ": bad bass step " + std::string(1, c));
        }
        const bool ghost = std::islower(static_cast<unsigned char>(c)) != 0;
        const int v = steps[i].velocity + MetricAccent(at) - (ghost ? 30 : 0);
        track.Note(at, Sounding(HeldSteps(steps, i), ghost ? 0.5 : legato), channel, key, Clamp(v));
    }
}

void Song::Drums(MidiTrack& track, const Grooves& grooves, std::string_view chart) {
    int bar = 0;
    int loudness = 96;
    for (std::string_view token : Tokens(chart)) {
        if (token == "|" || DynamicsMark(token, loudness))
            continue;
        const auto found = grooves.find(token);
        if (found == grooves.end())
            throw std::invalid_argument("no groove named " + std::string(token));
        for (const auto& [key, steps] : found->second) {
            if (steps.size() != 16)
                throw std::invalid_argument("groove " + std::string(token) + ": a bar has 16 steps");
            for (std::uint32_t i = 0; i < 16; ++i) {
                const char c = steps[i];
                if (c == '.')
                    continue;
                const int velocity =
                    c == 'X'   ? 118
                    : c == 'x' ? 92
                    : c == 'o' ? 62
                    : c == 'g' ? 38
                               : throw std::invalid_argument("bad drum step in " + std::string(token));
                track.Note(static_cast<std::uint32_t>(bar) * kBar + i * kSixteenth, kSixteenth, kDrumChannel,
                           key, Clamp(velocity * loudness / 96));
            }
        }
        ++bar;
    }
    if (bar != bars_)
        throw std::invalid_argument("the drum chart has " + std::to_string(bar) + " bars, the song " +
                                    std::to_string(bars_));
}

void Song::Write(const std::filesystem::path& path) const {
    WriteMidi(path, {tracks_.begin(), tracks_.end()}, Length());
}
