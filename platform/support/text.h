#pragma once
// The game's texts are Windows-1251 byte strings. They are written in the source
// as UTF-8 and converted at compile time: "Привет"_cp1251 is a const char* to the
// Windows-1251 bytes. A character the code page lacks stops the build.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

namespace detail {

// One code point to its Windows-1251 byte; -1 where the code page has none.
constexpr int Cp1251Byte(char32_t c) {
    if (c < 0x80) {
        return static_cast<int>(c);
    }
    if (c >= 0x0410 && c <= 0x044F) {
        return static_cast<int>(c - 0x0410 + 0xC0);
    }
    switch (c) {
    case 0x0401:
        return 0xA8; // Ё
    case 0x0451:
        return 0xB8; // ё
    case 0x2116:
        return 0xB9; // №
    case 0x00A0:
        return 0xA0;
    case 0x00AB:
        return 0xAB; // «
    case 0x00BB:
        return 0xBB; // »
    case 0x2013:
        return 0x96;
    case 0x2014:
        return 0x97;
    case 0x2026:
        return 0x85;
    default:
        return -1;
    }
}

template <std::size_t N> consteval std::array<char, N> ToCp1251(const char (&in)[N]) {
    std::array<char, N> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < N;) {
        const auto b = static_cast<unsigned char>(in[i]);
        char32_t c = 0;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
        } else {
            throw "text holds a character outside Windows-1251";
        }
        for (std::size_t k = 1; k < len; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
        }
        const int byte = Cp1251Byte(c);
        if (byte < 0) {
            throw "text holds a character outside Windows-1251";
        }
        out[o++] = static_cast<char>(byte);
        i += len;
    }
    return out;
}

// One array per distinct text, so every use of a text shares its bytes.
template <char... Cs> struct Cp1251Text {
    static constexpr char utf8[] = {Cs..., '\0'};
    static constexpr std::array<char, sizeof...(Cs) + 1> bytes = ToCp1251(utf8);
};

} // namespace detail

namespace literals {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#ifdef __clang__
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#endif
template <typename Char, Char... Cs> consteval const char* operator""_cp1251() {
    return detail::Cp1251Text<Cs...>::bytes.data();
}
#pragma GCC diagnostic pop
} // namespace literals

// Windows-1251 bytes back to UTF-8, for showing texts on a Linux desktop.
std::string Cp1251ToUtf8(std::string_view text);

} // namespace platform
