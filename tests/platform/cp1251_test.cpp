// Windows-1251 against the code page's chart. Both directions share the code's table, so a
// wrong entry there passes every round trip; each upper byte is checked here against the
// chart written out by hand, character by character.
#include "platform/cp1251.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tarvik {
namespace {

// The characters of the bytes 0x80 to 0xFF, sixteen to a row, as the Windows-1251 chart shows
// them. 0x98 is undefined in the code page and decodes to U+FFFD. The quotes, the dashes, the
// no-break space and the soft hyphen, which look alike or do not show, are written as escapes.
const char* const kChart[128] = {
    // 0x80
    "Ђ", "Ѓ", "\u201A", "ѓ", "\u201E", "…", "†", "‡", "€", "‰", "Љ", "‹", "Њ", "Ќ", "Ћ", "Џ",
    // 0x90
    "ђ", "\u2018", "\u2019", "\u201C", "\u201D", "•", "\u2013", "\u2014",
    "\uFFFD", "™", "љ", "›", "њ", "ќ", "ћ", "џ",
    // 0xA0
    "\u00A0", "Ў", "ў", "Ј", "¤", "Ґ", "¦", "§", "Ё", "©", "Є", "«", "¬", "\u00AD", "®", "Ї",
    // 0xB0
    "°", "±", "І", "і", "ґ", "µ", "¶", "·", "ё", "№", "є", "»", "ј", "Ѕ", "ѕ", "ї",
    // 0xC0
    "А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И", "Й", "К", "Л", "М", "Н", "О", "П",
    // 0xD0
    "Р", "С", "Т", "У", "Ф", "Х", "Ц", "Ч", "Ш", "Щ", "Ъ", "Ы", "Ь", "Э", "Ю", "Я",
    // 0xE0
    "а", "б", "в", "г", "д", "е", "ж", "з", "и", "й", "к", "л", "м", "н", "о", "п",
    // 0xF0
    "р", "с", "т", "у", "ф", "х", "ц", "ч", "ш", "щ", "ъ", "ы", "ь", "э", "ю", "я",
};

std::string ByteName(int b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

TEST(Cp1251Test, EveryUpperByteIsItsCharacterOfTheChart) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    SCOPED_TRACE(ByteName(b));
    const std::string byte(1, static_cast<char>(b));
    const std::string character = kChart[b - 0x80];
    EXPECT_EQ(Cp1251ToUtf8(byte), character);
    // The undefined byte's stand-in is no character of the code page.
    EXPECT_EQ(Utf8ToCp1251(character), b == 0x98 ? "?" : byte);
  }
}

TEST(Cp1251Test, LowerHalfIsAscii) {
  for (int b = 0x00; b < 0x80; ++b) {
    SCOPED_TRACE(ByteName(b));
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Cp1251ToUtf8(byte), byte);
    EXPECT_EQ(Utf8ToCp1251(byte), byte);
  }
}

// What the code page lacks, and UTF-8 that is malformed, becomes "?", one for each character
// or each byte that starts no whole sequence.
TEST(Cp1251Test, WhatTheCodePageLacksBecomesAQuestionMark) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp1251;
  };
  const Case cases[] = {
      {"Latin a with diaeresis", "\u00E4", "?"},
      {"Greek omega between letters", "\xD0\x96\u03A9\xD0\xB6", "\xC6?\xE6"},
      {"a character beyond 16 bits", "\xF0\x9F\x98\x80", "?"},
      {"a lead byte cut off by the end", "a\xD0", "a?"},
      {"a lead byte before ASCII", "\xD0" "A", "?A"},
      {"a lone continuation byte", "\x80" "b", "?b"},
      // an overlong "/" once became a folder separator
      {"an overlong two-byte slash", "a\xC0\xAF" "b", "a??b"},
      {"an overlong three-byte A", "\xE0\x81\x81", "???"},
      {"a surrogate", "\xED\xA0\x80", "???"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251);
  }
}

}  // namespace
}  // namespace tarvik
