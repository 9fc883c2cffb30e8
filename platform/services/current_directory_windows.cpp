// The working directory on Windows, read in UTF-16 and handed to the game in
// Windows-1251, whatever the system's own code page is. A folder whose name
// the code page cannot spell is refused (0), as a failed call.
#include <direct.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/services/current_directory.h"
#include "platform/support/text.h"

namespace platform {

namespace {
bool ToCp1251(const wchar_t* wide, std::string& out) {
    for (const wchar_t* p = wide; *p != L'\0'; ++p) {
        const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(*p));
        // A surrogate half is a character outside the basic plane: never in the code page.
        const int byte = unit >= 0xD800 && unit <= 0xDFFF ? -1 : detail::Cp1251Byte(unit);
        if (byte < 0) {
            return false;
        }
        out.push_back(static_cast<char>(byte));
    }
    return true;
}
} // namespace

std::uint32_t GetCurrentDirectoryA(std::uint32_t size, char* buffer) {
    const std::unique_ptr<wchar_t, decltype(&std::free)> wide(::_wgetcwd(nullptr, 0), &std::free);
    std::string path;
    if (wide == nullptr || !ToCp1251(wide.get(), path)) {
        return 0;
    }
    const auto length = path.size();
    if (buffer == nullptr || length + 1 > size) {
        return static_cast<std::uint32_t>(length + 1);
    }
    std::memcpy(buffer, path.c_str(), length + 1);
    return static_cast<std::uint32_t>(length);
}

} // namespace platform
