/*
 * Compares text converted to Windows-1251 by the _cp1251 literal with bytes written out by hand,
 * and converts some of it back to UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/support/text.h"

using namespace platform::literals;

TEST(Cp1251, ConvertsTheFrameDeltaTextToItsBytes) {
    // "Время м/у кадрами=" in Windows-1251
    const std::string expected = "\xC2\xF0\xE5\xEC\xFF \xEC/\xF3 \xEA\xE0\xE4\xF0\xE0\xEC\xE8=";
    EXPECT_EQ(std::string("Время м/у кадрами="_cp1251), expected);
}

TEST(Cp1251, KeepsAsciiAndMapsTheLettersOutsideTheMainBlock) {
    EXPECT_EQ(std::string("DDLoadBitmap FAILED"_cp1251), "DDLoadBitmap FAILED");
    // These three lie below 0xC0, outside the unbroken run of letters whose ends are checked next.
    EXPECT_EQ(std::string("Ёё№"_cp1251), "\xA8\xB8\xB9");
    EXPECT_EQ(std::string("АЯая"_cp1251), "\xC0\xDF\xE0\xFF");
}

TEST(Cp1251, RoundTripsToUtf8) {
    EXPECT_EQ(platform::Cp1251ToUtf8("Ошибка!!! "_cp1251), "Ошибка!!! ");
    EXPECT_EQ(platform::Cp1251ToUtf8("#### Видимый взрыв №№№"_cp1251), "#### Видимый взрыв №№№");
}
