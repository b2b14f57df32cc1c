// Elements 100, 101, 109 and 119: numbers in the digit coding, each after its own bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/element_chain.h"

namespace tarvik {
namespace {

using ElementChainTest = testing::ElementChainTest;

struct DigitSlot {
  int id;
  int extra;  // Flag of 101, Length of 119, else 0
  int digitCount;
  std::string digits;
};

DigitSlot SlotOf(const DecodedRecord& r, int kind) {
  switch (kind) {
    case 100:
      return {r.CalledNumber.Id, 0, r.CalledNumber.DigitCount,
              std::string(r.CalledNumber.Digits.View())};
    case 101:
      return {r.Number101.Id, r.Number101.Flag, r.Number101.DigitCount,
              std::string(r.Number101.Digits.View())};
    case 109:
      return {r.Number109.Id, 0, r.Number109.DigitCount, std::string(r.Number109.Digits.View())};
    default:
      return {r.Number119.Id, r.Number119.Length, r.Number119.DigitCount,
              std::string(r.Number119.Digits.View())};
  }
}

std::vector<uint8_t> Repeat(std::vector<uint8_t> head, int count, uint8_t b) {
  head.insert(head.end(), count, b);
  head.push_back(0xC8);  // the next record
  return head;
}

// Each kind finds its count and digits at its own offsets and consumes its own length: a
// wrong length shifts every later element of the record. Digits beyond the capacity (32 for
// 100 and 101, 40 for 109 and 119) are dropped but their bytes are consumed.
TEST_F(ElementChainTest, DigitStringElements) {
  struct Case {
    const char* name;
    int kind;
    std::vector<uint8_t> bytes;
    int32_t end;
    DigitSlot expected;
  };
  const Case cases[] = {
      {"100, no digits", 100,
       {
           0x64,  // 100
           0x00,  // count 0
           0xC8,
       },
       2, {100, 0, 0, ""}},
      {"100, five digits", 100,
       {
           0x64,              // 100
           0x05,              // count 5
           0x12, 0x34, 0x5F,  // 1 2 3 4 5 (filler)
           0xC8,
       },
       5, {100, 0, 5, "12345"}},
      {"100, nibbles without a character", 100,
       {
           0x64,        // 100
           0x04,        // count 4
           0x1A, 0x2B,  // 1 (none) 2 *
           0xC8,
       },
       4, {100, 0, 4, "12*"}},
      {"100, 40 digits cut at 32", 100, Repeat({0x64, 40}, 20, 0x98), 22,
       {100, 0, 40, std::string("98989898989898989898989898989898")}},
      {"100, count 255", 100, Repeat({0x64, 255}, 128, 0x11), 130,
       {100, 0, 255, std::string(32, '1')}},
      {"101, flag byte 0xFE", 101,
       {
           0x65,        // 101
           0xFE,        // bit 0 clear: flag 0
           0x03,        // count 3
           0x77, 0x7F,  // 7 7 7
           0xC8,
       },
       5, {101, 0, 3, "777"}},
      {"101, flag byte 0x01", 101,
       {
           0x65,  // 101
           0x01,  // flag 1
           0x00,  // no digits
           0xC8,
       },
       3, {101, 1, 0, ""}},
      {"101, 40 digits cut at 32", 101, Repeat({0x65, 0x01, 40}, 20, 0x34), 23,
       {101, 1, 40, std::string("34343434343434343434343434343434")}},
      {"109, 50 digits cut at 40", 109, Repeat({0x6D, 50}, 25, 0x56), 27,
       {109, 0, 50, std::string("5656565656565656565656565656565656565656")}},
      {"109, 40 digits all kept", 109, Repeat({0x6D, 40}, 20, 0xB0), 22,
       {109, 0, 40, std::string("*0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*0")}},
      {"119, length 10 and four digits", 119,
       {
           0x77,                          // 119
           0x0A,                          // length 10
           0x04,                          // count 4
           0x56, 0x78,                    // 5 6 7 8
           0x12, 0x34, 0x56, 0x78, 0x9A,  // unread up to the length
           0xC8,
       },
       10, {119, 10, 4, "5678"}},
      {"119, no digits and length 3", 119,
       {
           0x77,  // 119
           0x03,  // length 3
           0x00,  // count 0
           0xC8,
       },
       3, {119, 3, 0, ""}},
      {"119, 50 digits cut at 40, length 28", 119, Repeat({0x77, 28, 50}, 25, 0x21), 28,
       {119, 28, 50, std::string("2121212121212121212121212121212121212121")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Messages.clear();
    const DigitSlot got = SlotOf(Chain(c.bytes), c.kind);
    EXPECT_EQ(state.ReadPos, c.end);
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_EQ(got.id, c.expected.id);
    EXPECT_EQ(got.extra, c.expected.extra);
    EXPECT_EQ(got.digitCount, c.expected.digitCount);
    EXPECT_EQ(got.digits, c.expected.digits);
  }
}

}  // namespace
}  // namespace tarvik
