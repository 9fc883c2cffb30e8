/*
 * Converts Windows-1251 text to UTF-8 byte by byte: ASCII directly, the main Cyrillic block by an
 * offset, and the rest by searching detail::Cp1251Byte backwards, so both directions share one
 * mapping.
 */
#include "platform/support/text.h"

namespace platform {

std::string Cp1251ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            put(b);
        } else if (b >= 0xC0) {
            // Byte 0xC6 gives 0x0416, which put writes as D0 96.
            put(0x0410 + (b - 0xC0));
        } else {
            // A byte that no code point maps to becomes the replacement character, EF BF BD.
            char32_t c = 0xFFFD;
            // The bound lies above 0x2116, the highest code point Cp1251Byte maps.
            for (char32_t u = 0x80; u < 0x2200; ++u) {
                if (u >= 0x0410 && u <= 0x044F) {
                    continue;
                }
                if (detail::Cp1251Byte(u) == b) {
                    c = u;
                    break;
                }
            }
            put(c);
        }
    }
    return out;
}

} // namespace platform
