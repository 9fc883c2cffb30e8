#pragma once
// The display's 16-bit pixel format, RGB565, and the conversions the display
// makes: down to 5-6-5 bits by truncation, back up by repeating the top bits,
// so white stays white and a colour read back converts to the same pixel.
#include <cstdint>

namespace platform {

// A GDI colour: red in the lowest byte, then green, then blue.
using ColorRef = std::uint32_t;
inline constexpr ColorRef CLR_INVALID = 0xFFFFFFFFu;

constexpr ColorRef Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}

constexpr std::uint16_t PackRgb565(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

constexpr std::uint16_t ColorRefToRgb565(ColorRef c) {
    return PackRgb565(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Decoded bitmap pixels are 0x00RRGGBB.
constexpr std::uint16_t XrgbToRgb565(std::uint32_t p) {
    return PackRgb565((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

constexpr std::uint32_t ExpandRed565(std::uint16_t p) {
    const std::uint32_t r = (p >> 11) & 0x1F;
    return (r << 3) | (r >> 2);
}
constexpr std::uint32_t ExpandGreen565(std::uint16_t p) {
    const std::uint32_t g = (p >> 5) & 0x3F;
    return (g << 2) | (g >> 4);
}
constexpr std::uint32_t ExpandBlue565(std::uint16_t p) {
    const std::uint32_t b = p & 0x1F;
    return (b << 3) | (b >> 2);
}

constexpr ColorRef Rgb565ToColorRef(std::uint16_t p) {
    return ExpandRed565(p) | (ExpandGreen565(p) << 8) | (ExpandBlue565(p) << 16);
}

constexpr std::uint32_t Rgb565ToXrgb(std::uint16_t p) {
    return (ExpandRed565(p) << 16) | (ExpandGreen565(p) << 8) | ExpandBlue565(p);
}

constexpr ColorRef XrgbToColorRef(std::uint32_t p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

constexpr std::uint32_t ColorRefToXrgb(ColorRef c) {
    return XrgbToColorRef(c);
}

} // namespace platform
