#include "decode/digits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ama_buffer.h"

namespace tarvik {
namespace {

// Nibbles 10, 13, 14 and 15 stand for no character, 11 and 12 for "*" and "#"; a wrong entry
// in the nibble table shifts or invents characters in every number of the file.
TEST(DecodeDigitPairTest, EveryNibbleKind) {
  struct Case {
    uint8_t byte;
    std::string expected;
  };
  const Case cases[] = {
      {0x12, "12"}, {0x90, "90"}, {0xB5, "*5"}, {0x4C, "4#"}, {0xBC, "*#"},
      {0xF3, "3"},  {0x7F, "7"},  {0xA1, "1"},  {0x1D, "1"},  {0xE0, "0"},
      {0xFF, ""},   {0xAD, ""},   {0xEA, ""},   {0x00, "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << int{c.byte});
    EXPECT_EQ(DecodeDigitPair(c.byte), c.expected);
  }
}

// The n digits from an offset: an odd count takes only the first character of the last
// byte's text (whichever nibble gives one), and the text is cut at its capacity while every
// byte still belongs to the number.
TEST(DecodeDigitsTest, CountsNibblesAndCapacity) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // digit bytes, from offset 1 of the buffer
    int n;
    size_t capacity;
    std::string expected;
  };
  const std::vector<uint8_t> twenty11(20, 0x11);
  std::vector<uint8_t> rising;  // 0x01 0x23 0x45 ... : the digits 0 to 9 over and over
  for (int i = 0; i < 25; ++i) rising.push_back(static_cast<uint8_t>((2 * i % 10) << 4 | (2 * i + 1) % 10));
  std::vector<uint8_t> sixteenEmptyThenOnes(16, 0xAF);  // 0xAF: neither nibble a character
  sixteenEmptyThenOnes.insert(sixteenEmptyThenOnes.end(), 20, 0x11);
  const std::vector<uint8_t> fortyOnes1A(40, 0x1A);  // "1" each
  const Case cases[] = {
      {"no digits", {0x12}, 0, 32, ""},
      {"even count", {0x12, 0x34}, 4, 32, "1234"},
      {"odd count drops the low nibble", {0x12, 0x34, 0x56}, 5, 32, "12345"},
      {"odd count, filler low nibble", {0x12, 0x34, 0x5F}, 5, 32, "12345"},
      {"odd count, 0x7F", {0x7F}, 1, 32, "7"},
      {"odd count, 0xF7 gives the low nibble", {0xF7}, 1, 32, "7"},
      {"odd count, 0xFF adds nothing", {0x12, 0xFF}, 3, 32, "12"},
      {"star and hash in order", {0xB1, 0xC2}, 4, 32, "*1#2"},
      {"no-character nibbles shorten the text", {0x1A, 0x2B}, 4, 32, "12*"},
      {"no-character nibbles in the middle", {0xFE, 0xD3, 0x4A}, 6, 32, "34"},
      {"count beyond the bytes read as zero", {}, 3, 32, "000"},
      {"40 digits cut at 32", twenty11, 40, 32, std::string(32, '1')},
      {"50 digits cut at 40", rising, 50, 40,
       "0123456789012345678901234567890123456789"},
      {"39 digits into 40 keep all", rising, 39, 40,
       "012345678901234567890123456789012345678"},
      // Bytes of short texts: the text is not full after capacity / 2 bytes, the rest
      // must still be taken up to the capacity.
      {"16 empty bytes, then 40 digits cut at 32", sixteenEmptyThenOnes, 72, 32,
       std::string(32, '1')},
      {"one-character bytes cut at 32", fortyOnes1A, 80, 32, std::string(32, '1')},
      {"one-character bytes, 39 of them into 40", fortyOnes1A, 77, 40, std::string(39, '1')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodingState state;
    std::vector<uint8_t> buffer = {0x99};  // a byte before the digits that must not be read
    buffer.reserve(1 + c.bytes.size());  // without it GCC 12 warns falsely of bounds
    buffer.insert(buffer.end(), c.bytes.begin(), c.bytes.end());
    testing::LoadBuffer(state, buffer);
    std::string text;
    if (c.capacity == 32) {
      Text<32> digits;
      digits.Assign("stale");
      DecodeDigits(DataBytes(state), 1, c.n, &digits);
      text = digits.View();
    } else {
      Text<40> digits;
      digits.Assign("stale");
      DecodeDigits(DataBytes(state), 1, c.n, &digits);
      text = digits.View();
    }
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
}  // namespace tarvik
