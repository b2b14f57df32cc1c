// The fixed-layout elements 104-108, 110-118, 120-123, the failure cause table and the record
// checksum of element 116.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/elements.h"
#include "decode/header.h"
#include "platform/cp1251.h"
#include "support/ama_records.h"
#include "support/element_chain.h"

namespace tarvik {
namespace {

using ElementChainTest = testing::ElementChainTest;

// The numbers of a slot in its field order, Id first.
std::vector<uint64_t> FieldsOf(const DecodedRecord& r, int kind) {
  switch (kind) {
    case 104: return {r.Element104.Id, static_cast<uint64_t>(r.Element104.Value)};
    case 105: return {r.Element105.Id, r.Element105.Byte1, r.Element105.Byte2};
    case 106: return {r.Element106.Id, r.Element106.Byte1};
    case 107: return {r.Element107.Id, r.Element107.Byte1};
    case 108: return {r.Element108.Id, r.Element108.Byte1, r.Element108.Byte2};
    case 110: return {r.Element110.Id, r.Element110.Byte1};
    case 111: return {r.Element111.Id, r.Element111.Byte1};
    case 112: return {r.FailureCause.Id, r.FailureCause.CauseIndex};
    case 113:
    case 114: {
      const NineByteSlot& s = kind == 113 ? r.Element113 : r.Element114;
      return {s.Id, s.Word1, s.Word3, s.Byte5, s.Word6, s.Byte8};
    }
    case 115: return {r.CallDuration.Id, r.CallDuration.Value};
    case 117:
      return {r.Element117.Id, r.Element117.Byte1, r.Element117.Value2, r.Element117.Value6};
    case 118: return {r.Element118.Id, r.Element118.Length};
    case 120: return {r.Element120.Id};
    case 121: return {r.Element121.Id, r.Element121.Word2};
    case 122: return {r.Element122.Id};
    case 123: return {r.Element123.Id};
    default: return {};
  }
}

// Each element's bytes land in its fields big-endian and unsigned, and the element consumes
// exactly its length: the closing 200 is met right behind it. Unread bytes are made to look
// like identifiers so that a short step would decode them.
TEST_F(ElementChainTest, FixedLayoutElements) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // the element; a 200 follows it
    std::vector<uint64_t> fields;
  };
  const Case cases[] = {
      {"104", {0x68, 0x01, 0x02, 0x03}, {104, 66051}},
      {"104 largest", {0x68, 0xFF, 0xFF, 0xFF}, {104, 16777215}},
      {"105", {0x69, 0x12, 0xFE}, {105, 18, 254}},
      {"106", {0x6A, 0xFF}, {106, 255}},
      {"107", {0x6B, 0x80}, {107, 128}},
      {"108", {0x6C, 0x01, 0x02}, {108, 1, 2}},
      {"110", {0x6E, 0x7F}, {110, 127}},
      {"111", {0x6F, 0x00}, {111, 0}},
      {"112", {0x70, 0x03}, {112, 3}},
      {"113",
       {
           0x71,        // 113
           0x12, 0x34,  // word 1: 4660
           0xFF, 0xFF,  // word 3: 65535
           0x07,        // byte 5
           0x00, 0x10,  // word 6: 16
           0x09,        // byte 8
       },
       {113, 4660, 65535, 7, 16, 9}},
      {"114",
       {
           0x72,        // 114
           0x00, 0x01,  // word 1
           0x80, 0x00,  // word 3: 32768
           0xFF,        // byte 5
           0xFF, 0xFE,  // word 6: 65534
           0x66,        // byte 8
       },
       {114, 1, 32768, 255, 65534, 102}},
      {"115 largest", {0x73, 0xFF, 0xFF, 0xFF, 0xFF}, {115, 4294967295}},
      {"115", {0x73, 0x00, 0x00, 0x01, 0x2C}, {115, 300}},
      {"117",
       {
           0x75,                    // 117
           0x01,                    // byte 1
           0x00, 0x00, 0x01, 0x00,  // value 2: 256
           0xFF, 0xFF, 0xFF, 0xFF,  // value 6: 4294967295
       },
       {117, 1, 256, 4294967295}},
      {"118 length 5", {0x76, 0x05, 0x66, 0x66, 0x66}, {118, 5}},
      {"120",
       {
           0x78,  // 120, then 14 unread bytes
           0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
       },
       {120}},
      {"121",
       {
           0x79,        // 121
           0xAA,        // not read
           0x01, 0x02,  // word 2: 258
           0xBB,        // not read
       },
       {121, 258}},
      {"122", {0x7A, 0x66, 0x66, 0x66, 0x66}, {122}},
      {"123", {0x7B, 0x66, 0x66, 0x66, 0x66, 0x66}, {123}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = c.bytes;
    bytes.push_back(0xC8);
    const DecodedRecord& r = Chain(bytes);
    EXPECT_EQ(state.ReadPos, static_cast<int32_t>(c.bytes.size()));
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_EQ(FieldsOf(r, c.bytes[0]), c.fields);
    EXPECT_EQ(r.StartTime.Id, 0);  // no unread 0x66 was taken for a 102
  }
}

// CauseText is the table entry of the cause byte, exactly as the exchange's operators know
// it; indexes past the table store no text but keep the index as read.
TEST_F(ElementChainTest, FailureCauseTexts) {
  const char* const expected[16] = {
      "Неопр.прич.", "Неполный номер", "Неответ аб.", "Занятость аб.", "Неправильный номер",
      "Перегрузка", "Внутр. ош.", "Отказ в пред.услуги", "Резерв", "Резерв", "Резерв",
      "Резерв", "Резерв", "Резерв", "Резерв", "Резерв",
  };
  for (int index = 0; index < 256; ++index) {
    SCOPED_TRACE(index);
    const DecodedRecord& r = Chain({
        0x70,                            // 112
        static_cast<uint8_t>(index),     // cause index
        0xC8,
    });
    EXPECT_EQ(r.FailureCause.CauseIndex, index);
    EXPECT_EQ(Cp1251ToUtf8(r.FailureCause.CauseText.View()), index < 16 ? expected[index] : "");
    EXPECT_EQ(state.ReadPos, 2);
  }
}

class ChecksumTest : public ElementChainTest {
 protected:
  // Decodes every record of the buffer as the conversion run does; the status of each.
  std::string SumStatuses(const std::vector<uint8_t>& bytes) {
    testing::LoadBuffer(state, bytes);
    ClearBlankRecord(state);
    state.ReadPos = 0;
    std::string statuses;
    while (state.ReadPos + 16 <= state.DataSize) {
      ResetCallRecord(state);
      DecodeHeader(state);
      DecodeElements(state, ui);
      statuses += state.CallRecord.Checksum.SumStatus;
    }
    return statuses;
  }
};

// The sum covers the record from its own head (not from the buffer's start, not aligned to
// even offsets of the buffer) through the byte after the 116; an odd count makes the last
// byte a high byte.
TEST_F(ChecksumTest, WorkedRecords) {
  const std::vector<uint8_t> even = testing::RecordBytes({.Length = 20, .Index = 1, .CallId = 2}, {
      0x74, 0x00,  // 116 at 16, byte 1
      0x53, 0x00,  // stored sum 0x5300: offsets 0-17 add up to 0x15300
  });
  const std::vector<uint8_t> odd =
      testing::RecordBytes({.Length = 21, .Index = 1, .CallId = 2, .DigitLengths = 1}, {
          0x10,        // "1"
          0x74, 0x05,  // 116 at 17, byte 1 counts as the word 0x0500
          0xF5, 0x75,  // stored sum 0xF575
      });
  auto withSum = [](std::vector<uint8_t> r, uint8_t high, uint8_t low) {
    r[r.size() - 2] = high;
    r[r.size() - 1] = low;
    return r;
  };
  auto after = [](std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  // A record of a head only, before the checked one.
  const std::vector<uint8_t> headOnly = testing::RecordBytes({.Index = 9, .CallId = 9});
  // 17 bytes, so the checked record starts at an odd offset.
  const std::vector<uint8_t> oddHeadOnly =
      testing::RecordBytes({.Length = 17, .Index = 9, .CallId = 9, .DigitLengths = 1}, {
          0x9F,  // "9"
      });
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string statuses;
  };
  const Case cases[] = {
      {"20 bytes, sums agree", even, "0"},
      {"20 bytes, stored 0x5301", withSum(even, 0x53, 0x01), "1"},
      {"21 bytes, sums agree", odd, "0"},
      {"21 bytes, stored 0xF576", withSum(odd, 0xF5, 0x76), "1"},
      {"after a record at offset 0", after(headOnly, even), "00"},
      {"at an odd offset", after(oddHeadOnly, odd), "00"},
      {"no 116", headOnly, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SumStatuses(c.bytes), c.statuses);
    EXPECT_TRUE(ui.Messages.empty());
  }
  SumStatuses(even);
  EXPECT_EQ(state.CallRecord.Checksum.Id, 116);
  EXPECT_EQ(state.CallRecord.Checksum.Byte1, 0);
  EXPECT_EQ(state.CallRecord.Checksum.StoredSum, 0x5300);
}

// A second 116 in a record sets the status afresh from its own, longer sum.
TEST_F(ChecksumTest, SecondOccurrenceDecides) {
  const std::vector<uint8_t> head = testing::RecordBytes({.Length = 20, .Index = 1, .CallId = 2});
  struct Case {
    const char* name;
    std::vector<uint8_t> elements;
    std::string statuses;
  };
  const Case cases[] = {
      {"wrong, then right",
       {
           0x74, 0x00, 0x53, 0x01,  // 116 at 16: 0x5300 is right, so "1"
           0x74, 0x00, 0x1A, 0x01,  // 116 at 20: offsets 0-21 add up to 0x1A01
       },
       "0"},
      {"right, then wrong",
       {
           0x74, 0x00, 0x53, 0x00,  // 116 at 16: right
           0x74, 0x00, 0x1A, 0x02,  // 116 at 20: offsets 0-21 add up to 0x1A00
       },
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = head;
    bytes.insert(bytes.end(), c.elements.begin(), c.elements.end());
    EXPECT_EQ(SumStatuses(bytes), c.statuses);
  }
}

// An element met twice in one record: the later one replaces the whole slot, texts included.
TEST_F(ElementChainTest, LaterOccurrenceReplacesTheSlot) {
  const DecodedRecord& r = Chain({
      0x6D, 0x04, 0x12, 0x34,  // 109 "1234"
      0x6D, 0x02, 0x56,        // 109 "56"
      0x66, 5, 3, 7, 9, 0, 5, 5, 1,   // 102 2005-03-07 09:00:05.500, flag 1
      0x66, 6, 1, 2, 3, 4, 5, 0, 0,   // 102 2006-01-02 03:04:05.0, flag 0
      0x70, 0x03,              // 112 cause 3 with its text
      0x70, 0x20,              // 112 cause 32, without text
      0x71, 0, 1, 0, 2, 3, 0, 4, 5,   // 113
      0x71, 0, 6, 0, 7, 8, 0, 9, 10,  // 113 again
      0xC8,
  });
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_EQ(r.Number109.Digits.View(), "56");
  EXPECT_EQ(r.Number109.DigitCount, 2);
  EXPECT_EQ(r.StartTime.DateText.View(), "2006-01-02");
  EXPECT_EQ(r.StartTime.TimeText.View(), "03:04:05.0");
  EXPECT_EQ(r.StartTime.Flag, 0);
  EXPECT_EQ(r.FailureCause.CauseIndex, 32);
  EXPECT_EQ(r.FailureCause.CauseText.View(), "");
  EXPECT_EQ(FieldsOf(r, 113), (std::vector<uint64_t>{113, 6, 7, 8, 9, 10}));
}

}  // namespace
}  // namespace tarvik
