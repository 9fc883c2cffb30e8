/*
 * Keeps a table from operation name to countdowns. InjectFailure adds a countdown, and each
 * InjectedFailure call lowers those under the full name and under the part after the last dot; one
 * that reaches zero yields its code and is removed.
 */
#include "platform/support/fault.h"

#include <map>
#include <string>
#include <vector>

namespace platform {

namespace {
struct Armed {
    int remaining; // calls still to pass before this one fails
    std::optional<HResult> code;
};

// std::less<> lets find take a string_view without building a string.
std::map<std::string, std::vector<Armed>, std::less<>>& Table() {
    static std::map<std::string, std::vector<Armed>, std::less<>> table;
    return table;
}

std::optional<HResult> CountCall(std::string_view operation, HResult usualFailure) {
    auto& table = Table();
    auto it = table.find(operation);
    if (it == table.end()) {
        return std::nullopt;
    }
    std::optional<HResult> result;
    auto& list = it->second;
    for (auto& armed : list) {
        // Every countdown is lowered even once a result is found. Armed with 1 and 3, the first
        // and third calls fail; if two end together, the earlier armed one gives the code and both
        // are spent.
        if (--armed.remaining == 0 && !result) {
            result = armed.code.value_or(usualFailure);
        }
    }
    std::erase_if(list, [](const Armed& a) { return a.remaining <= 0; });
    // Dropping empty lists lets InjectedFailure return early once nothing is armed.
    if (list.empty()) {
        table.erase(it);
    }
    return result;
}
} // namespace

void InjectFailure(std::string_view operation, int nth, std::optional<HResult> code) {
    Table()[std::string(operation)].push_back(Armed{nth < 1 ? 1 : nth, code});
}

std::optional<HResult> InjectedFailure(std::string_view operation, HResult usualFailure) {
    if (Table().empty()) {
        return std::nullopt;
    }
    std::optional<HResult> result = CountCall(operation, usualFailure);
    if (const auto dot = operation.rfind('.'); dot != std::string_view::npos) {
        // The plain name is counted even when the full name already failed, or its countdown would
        // lag; the full name's code wins.
        const std::optional<HResult> plain = CountCall(operation.substr(dot + 1), usualFailure);
        if (!result) {
            result = plain;
        }
    }
    return result;
}

void ClearInjectedFailures() {
    Table().clear();
}

} // namespace platform
