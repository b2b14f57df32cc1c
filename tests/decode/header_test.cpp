#include "decode/header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ama_buffer.h"
#include "support/ama_records.h"

namespace tarvik {
namespace {

class DecodeHeaderTest : public ::testing::Test {
 protected:
  const RecordHeader& Decode(const std::vector<uint8_t>& bytes, int32_t at = 0) {
    testing::LoadBuffer(state, bytes);
    state.ReadPos = at;
    DecodeHeader(state);
    return state.CallRecord.Header;
  }

  DecodingState state;
};

// Multi-byte head fields are big-endian and unsigned (an index with the top bit set must not
// turn negative), and only the bits the head defines are taken from bytes 13 and 14.
TEST_F(DecodeHeaderTest, FieldsAreBigEndianUnsignedBits) {
  const RecordHeader& h = Decode({
      0xC8,                    // record type 200
      0x01, 0x02,              // length 258 (stored, not used)
      0xFF, 0xFF, 0xFF, 0xFF,  // record index 4294967295
      0x00, 0x00, 0x01, 0x02,  // call id 258
      0x08,                    // flags 11: bit 3 only
      0xA5,                    // flags 12: bits 0, 2, 5, 7
      0xFE,                    // flags 13: bit 1 (bits 2-7 not read)
      0x5A,                    // nibble 5 (low nibble not read)
      0x00,                    // no calling number digits
  });
  EXPECT_EQ(h.RecordType, 200);
  EXPECT_EQ(h.RecordLength, 258);
  EXPECT_EQ(h.RecordIndex, 4294967295u);
  EXPECT_EQ(h.CallId, 258u);
  const uint8_t flags11[8] = {0, 0, 0, 1, 0, 0, 0, 0};
  const uint8_t flags12[8] = {1, 0, 1, 0, 0, 1, 0, 1};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(h.Flags11[k], flags11[k]) << "Flags11 bit " << k;
    EXPECT_EQ(h.Flags12[k], flags12[k]) << "Flags12 bit " << k;
  }
  EXPECT_EQ(h.Flags13[0], 0);
  EXPECT_EQ(h.Flags13[1], 1);
  EXPECT_EQ(h.Nibble14, 5);
  EXPECT_EQ(h.AreaCodeLength, 0);
  EXPECT_EQ(h.NumberLength, 0);
  EXPECT_EQ(h.CallingNumber.View(), "");
  EXPECT_EQ(state.ReadPos, 16);
  EXPECT_EQ(state.RecordStart, 0);
}

// Each flag bit lands in its own field and in no other: a shift off by one swaps the export
// fields 25 to 37.
TEST_F(DecodeHeaderTest, EachFlagBitAlone) {
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const uint8_t bit = static_cast<uint8_t>(1 << k);
    const RecordHeader& h = Decode(testing::RecordBytes(
        {.Index = 0, .CallId = 0, .Flags11 = bit, .Flags12 = bit, .Flags13 = bit}));
    for (int j = 0; j < 8; ++j) {
      EXPECT_EQ(h.Flags11[j], j == k) << "Flags11 bit " << j;
      EXPECT_EQ(h.Flags12[j], j == k) << "Flags12 bit " << j;
    }
    EXPECT_EQ(h.Flags13[0], k == 0);
    EXPECT_EQ(h.Flags13[1], k == 1);
  }
}

// Byte 15 gives the digit lengths (bits 7-5 area code, 4-0 number); the head consumes the
// digit bytes of their sum even where the calling number is cut at 32 characters.
TEST_F(DecodeHeaderTest, DigitLengthsOfByte15) {
  struct Case {
    const char* name;
    uint8_t byte15;
    std::vector<uint8_t> digits;
    int areaCodeLength;
    int numberLength;
    std::string callingNumber;
    int32_t firstIdentifierAt;
  };
  std::vector<uint8_t> nineteen;  // 38 digits: 0123456789 0123456789 ...
  for (int i = 0; i < 19; ++i) {
    nineteen.push_back(static_cast<uint8_t>((2 * i % 10) << 4 | (2 * i + 1) % 10));
  }
  const Case cases[] = {
      {"0x00: no digits", 0x00, {}, 0, 0, "", 16},
      {"0x65: 3 + 5 digits", 0x65, {0x38, 0x51, 0x71, 0x23}, 3, 5, "38517123", 20},
      {"0xFF: 7 + 31 digits cut at 32", 0xFF, nineteen, 7, 31,
       "01234567890123456789012345678901", 35},
      {"0x20: one area digit", 0x20, {0x4F}, 1, 0, "4", 17},
      {"0x03: odd count", 0x03, {0x12, 0x3F}, 0, 3, "123", 18},
      {"0x04: star and hash", 0x04, {0xB1, 0xC2}, 0, 4, "*1#2", 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes =
        testing::RecordBytes({.Index = 1, .CallId = 2, .DigitLengths = c.byte15}, c.digits);
    bytes.push_back(0xC8);  // the next record
    const RecordHeader& h = Decode(bytes);
    EXPECT_EQ(h.AreaCodeLength, c.areaCodeLength);
    EXPECT_EQ(h.NumberLength, c.numberLength);
    EXPECT_EQ(h.CallingNumber.View(), c.callingNumber);
    EXPECT_EQ(state.ReadPos, c.firstIdentifierAt);
  }
}

// A head is decoded where the chain before it ended: RecordStart follows ReadPos.
TEST_F(DecodeHeaderTest, HeadAtAnOffset) {
  const RecordHeader& h = Decode({
      0x74, 0x00, 0x00, 0x00,  // the tail of an earlier record
      0x01,                    // a stray byte, taken as the record type
      0x00, 0x10,              // length
      0x00, 0x00, 0x00, 0x07,  // record index 7
      0x00, 0x00, 0x00, 0x08,  // call id 8
      0x00, 0x00, 0x00, 0x00,  // flags 11-13, nibble
      0x02,                    // two digits
      0x55,                    // "55"
  }, 4);
  EXPECT_EQ(state.RecordStart, 4);
  EXPECT_EQ(h.RecordType, 1);
  EXPECT_EQ(h.RecordIndex, 7u);
  EXPECT_EQ(h.CallId, 8u);
  EXPECT_EQ(h.CallingNumber.View(), "55");
  EXPECT_EQ(state.ReadPos, 4 + 16 + 1);
}

// A head cut off by the end of the data reads zeros past it instead of leaving the buffer.
TEST_F(DecodeHeaderTest, CutOffHeadReadsZerosPastTheData) {
  const RecordHeader& h = Decode({
      0xC8,        // record type
      0x00, 0x10,  // length
      0x12, 0x34,  // the first two bytes of the record index; the data ends here
  });
  EXPECT_EQ(h.RecordType, 200);
  EXPECT_EQ(h.RecordIndex, 0x12340000u);
  EXPECT_EQ(h.CallingNumber.View(), "");
  EXPECT_EQ(state.ReadPos, 16);
}

}  // namespace
}  // namespace tarvik
