/*
 * Turns script text into a list of commands, stopping at the first line it cannot accept.
 * ParseScript cuts the comment off each line, splits the rest into words, chooses the operation
 * from the first and checks the others with the helpers above it. Nothing is carried out here: a
 * command only holds its checked arguments and its line number. The one thing remembered from line
 * to line is the step in force, which decides whether a wait could ever finish.
 */
#include "tools/sim/script.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/services/dinput.h"
#include "platform/support/result.h"

namespace sim {

namespace {

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) {
        words.push_back(w);
    }
    return words;
}

// Takes decimal or 0x hexadecimal with an optional leading minus, and the whole text must be used
// up: "-0x10" gives -16, while "12a", "+5" and "--5" are refused. On failure *out keeps its old
// value.
bool ParseInteger(const std::string& text, std::int64_t* out) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    int base = 10;
    bool negative = false;
    if (begin != end && *begin == '-') {
        negative = true;
        ++begin;
    }
    // Needs a digit after the prefix. A bare "0x" stays in base 10, where parsing stops at the x
    // and the text is refused.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        base = 16;
        begin += 2;
    }
    if (begin == end) {
        return false;
    }
    std::uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value, base);
    // The 48-bit limit on the magnitude also keeps the cast and the negation below from
    // overflowing.
    if (ec != std::errc() || ptr != end || value > 0xFFFFFFFFFFFFull) {
        return false;
    }
    *out = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    return true;
}

// Returns -1 for a name it does not know, "escape" included; ParseScript handles that one itself.
int KeyCode(const std::string& name) {
    if (name == "left")
        return platform::DIK_LEFT;
    if (name == "right")
        return platform::DIK_RIGHT;
    if (name == "up")
        return platform::DIK_UP;
    if (name == "down")
        return platform::DIK_DOWN;
    if (name == "space")
        return platform::DIK_SPACE;
    if (name == "enter")
        return platform::DIK_RETURN;
    return -1;
}

// Names for files the runner writes: no folders, nothing hidden.
bool SafeFileName(const std::string& name) {
    // Refusing a leading dot also rules out "." and "..", and the character set below has no
    // slash, so a name cannot lead out of its folder.
    if (name.empty() || name.size() > 100 || name[0] == '.') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
    });
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& KnownOperations() {
    static const std::vector<std::string> ops = {
#include "known_operations.inc"
    };
    return ops;
}

std::optional<Script> ParseScript(const std::string& source, ScriptError* error) {
    Script script;
    std::istringstream in(source);
    std::string raw;
    int lineNumber = 0;
    std::int64_t stepMs = kDefaultStepMs; // the step in force at each line
    // Captures raw and lineNumber by reference, so it reports the line being read when it is
    // called. The commands gathered so far are dropped with the nullopt.
    auto fail = [&](const std::string& reason) {
        if (error) {
            std::string text = raw;
            // getline leaves the carriage return of a CRLF file in place. Split skips it as white
            // space, so only the reported text needs it removed.
            if (!text.empty() && text.back() == '\r') {
                text.pop_back();
            }
            *error = ScriptError{lineNumber, text, reason};
        }
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNumber;
        // Without a '#' find gives npos and the whole line is kept. The cut comes before the
        // split, so a '#' inside a word ends it too: "state a#b" names the file a.
        std::string line = raw.substr(0, raw.find('#'));
        auto words = Split(line);
        if (words.empty()) {
            continue;
        }
        const std::string& verb = words[0];
        // Log is only a placeholder, as each accepted verb sets its own op. The key starts at -1,
        // the value that means unknown.
        Command c{Op::Log, lineNumber, 0, -1, {}, {}};
        auto number = [&](std::size_t i, std::int64_t min, std::int64_t max, std::int64_t* out) {
            return i < words.size() && ParseInteger(words[i], out) && *out >= min && *out <= max;
        };
        if (verb == "step" || verb == "frames" || verb == "wait") {
            c.op = verb == "step" ? Op::Step : verb == "frames" ? Op::Frames : Op::Wait;
            if (words.size() != 2 || !number(1, 0, 100'000'000, &c.number)) {
                return fail("expects one number");
            }
            // The step is tracked in script order, so "step 0" then "wait 5" is refused, while
            // "wait 0" or "frames 5" after it is accepted.
            if (c.op == Op::Step) {
                stepMs = c.number;
            } else if (c.op == Op::Wait && c.number > 0 && stepMs == 0) {
                return fail("never ends: with step 0 no time passes");
            }
        } else if (verb == "calendar") {
            c.op = Op::Calendar;
            if (words.size() != 2 || !number(1, 0, 0xFFFFFFFFFFFFll, &c.number)) {
                return fail("expects a number of seconds");
            }
        } else if (verb == "log" || verb == "minimise" || verb == "restore") {
            c.op = verb == "log" ? Op::Log : verb == "minimise" ? Op::Minimise : Op::Restore;
            if (words.size() != 1) {
                return fail("takes no arguments");
            }
        } else if (verb == "press" || verb == "release" || verb == "tap") {
            c.op = verb == "press" ? Op::Press : verb == "release" ? Op::Release : Op::Tap;
            if (words.size() != 2) {
                return fail("expects one key");
            }
            c.key = KeyCode(words[1]);
            // Esc is valid only for tap. Its code of -2 passes the check for -1 below, whereas
            // "press escape" is reported as an unknown key.
            if (c.op == Op::Tap && words[1] == "escape") {
                c.key = kEscapeKey;
            }
            if (c.key == -1) {
                return fail("unknown key '" + words[1] + "'");
            }
        } else if (verb == "fail") {
            c.op = Op::Fail;
            if (words.size() < 2 || words.size() > 4) {
                return fail("expects an operation, then an optional count and code");
            }
            const auto& known = KnownOperations();
            if (std::find(known.begin(), known.end(), words[1]) == known.end()) {
                return fail("unknown operation '" + words[1] + "'");
            }
            c.name = words[1];
            // A bare "fail Blt" means a count of 1 and no code. A code needs the count before it,
            // because it is read only as the fourth word.
            c.number = 1;
            if (words.size() >= 3 && !number(2, 1, 1'000'000, &c.number)) {
                return fail("the count must be a number from 1");
            }
            if (words.size() == 4) {
                platform::HResult named = 0;
                std::int64_t value = 0;
                if (platform::ResultFromName(words[3].c_str(), &named)) {
                    c.code = named;
                } else if (ParseInteger(words[3], &value) && value >= INT32_MIN && value <= 0xFFFFFFFFll) {
                    // Codes may be written signed or as unsigned 32-bit values: 0x80004005 is read
                    // as 2147500037 and wraps to -2147467259.
                    c.code = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
                } else {
                    return fail("unknown result code '" + words[3] + "'");
                }
            }
        } else if (verb == "screenshot" || verb == "state" || verb == "final") {
            c.op = verb == "screenshot" ? Op::Screenshot : verb == "state" ? Op::State : Op::Final;
            if (words.size() != 2 || !SafeFileName(words[1])) {
                return fail("expects a plain file name (letters, digits, '-', '_', '.')");
            }
            c.name = words[1];
        } else {
            return fail("unknown command '" + verb + "'");
        }
        script.commands.push_back(std::move(c));
    }
    // Empty source, or one with only comments, gives a script without commands rather than an
    // error.
    return script;
}

} // namespace sim
