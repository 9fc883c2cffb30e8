/*
 * Makes a chosen call of a named operation fail on demand. InjectFailure arms an entry in a shared
 * table, and each InjectedFailure call for that name counts its entries down and returns a code
 * when one falls due. The caller has to act on that code itself.
 */
#include "platform/fault.h"

#include <map>
#include <string>
#include <vector>

namespace platform {

namespace {
struct Armed {
    int remaining; // calls still to pass before this one fails
    std::optional<HResult> code;
};

std::map<std::string, std::vector<Armed>, std::less<>>& Table() {
    static std::map<std::string, std::vector<Armed>, std::less<>> table;
    return table;
}
} // namespace

void InjectFailure(std::string_view operation, int nth, std::optional<HResult> code) {
    // `nth` counts from the next call, and anything below 1 means that next call.
    Table()[std::string(operation)].push_back(Armed{nth < 1 ? 1 : nth, code});
}

std::optional<HResult> InjectedFailure(std::string_view operation, HResult usualFailure) {
    auto& table = Table();
    if (table.empty()) {
        return std::nullopt;
    }
    auto it = table.find(operation);
    if (it == table.end()) {
        return std::nullopt;
    }
    std::optional<HResult> result;
    auto& list = it->second;
    for (auto& armed : list) {
        // Entries keep counting after a result is found: if two fall due on one call, the one
        // armed first gives the code and both are removed.
        if (--armed.remaining == 0 && !result) {
            result = armed.code.value_or(usualFailure);
        }
    }
    std::erase_if(list, [](const Armed& a) { return a.remaining <= 0; });
    if (list.empty()) {
        table.erase(it);
    }
    return result;
}

void ClearInjectedFailures() {
    Table().clear();
}

} // namespace platform
