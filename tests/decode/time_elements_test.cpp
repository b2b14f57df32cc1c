// Elements 102 and 103 (call start and end) and the service records 210, 211 and 212.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/elements.h"
#include "support/element_chain.h"

namespace tarvik {
namespace {

using ElementChainTest = testing::ElementChainTest;

// The text rules against their definition on the decimal text, for every byte: two digits
// are the decimal text cut to two characters with a "0" before a single one; the fraction is
// the decimal text of b * 100 cut to three characters.
TEST(TextRulesTest, EveryByteValue) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    std::string dec = std::to_string(b);
    std::string two = dec.size() == 1 ? "0" + dec : dec.substr(0, 2);
    EXPECT_EQ(TwoDigitText(static_cast<uint8_t>(b)), two);
    EXPECT_EQ(YearText(static_cast<uint8_t>(b)), std::to_string(2000 + b));
    EXPECT_EQ(FractionText(static_cast<uint8_t>(b)), std::to_string(b * 100).substr(0, 3));
  }
}

// The worked values, and bytes out of any calendar range rendered by the same rules (month
// 13, hour 99, a second of 200), never rejected. Only bit 0 of byte 8 is the flag.
TEST_F(ElementChainTest, DateTimeElements) {
  struct Case {
    const char* name;
    std::vector<uint8_t> fields;  // bytes 1 to 8
    const char* date;
    const char* time;
    int flag;
  };
  const Case cases[] = {
      {"worked example", {5, 3, 7, 9, 0, 5, 0, 1}, "2005-03-07", "09:00:05.0", 1},
      {"fraction 5", {5, 3, 7, 9, 0, 5, 5, 1}, "2005-03-07", "09:00:05.500", 1},
      {"fraction 12", {5, 3, 7, 9, 0, 5, 12, 1}, "2005-03-07", "09:00:05.120", 1},
      {"fraction 123", {5, 3, 7, 9, 0, 5, 123, 1}, "2005-03-07", "09:00:05.123", 1},
      {"fraction 1", {5, 3, 7, 9, 0, 5, 1, 1}, "2005-03-07", "09:00:05.100", 1},
      {"fraction 99", {5, 3, 7, 9, 0, 5, 99, 0}, "2005-03-07", "09:00:05.990", 0},
      {"fraction 255", {5, 3, 7, 9, 0, 5, 255, 0}, "2005-03-07", "09:00:05.255", 0},
      {"all bytes 0", {0, 0, 0, 0, 0, 0, 0, 0}, "2000-00-00", "00:00:00.0", 0},
      {"all bytes 100", {100, 100, 100, 100, 100, 100, 100, 0}, "2100-10-10", "10:10:10.100", 0},
      {"all bytes 255", {255, 255, 255, 255, 255, 255, 255, 0}, "2255-25-25", "25:25:25.255", 0},
      {"month 13, hour 99, second 200", {6, 13, 31, 99, 59, 200, 0, 0}, "2006-13-31",
       "99:59:20.0", 0},
      {"flag byte 0xFE", {5, 3, 7, 9, 0, 5, 0, 0xFE}, "2005-03-07", "09:00:05.0", 0},
      {"flag byte 0x81", {5, 3, 7, 9, 0, 5, 0, 0x81}, "2005-03-07", "09:00:05.0", 1},
  };
  for (uint8_t kind : {uint8_t{102}, uint8_t{103}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(kind) + ", " + c.name);
      std::vector<uint8_t> bytes = {kind};
      bytes.reserve(10);  // without it GCC 12 warns falsely of bounds
      bytes.insert(bytes.end(), c.fields.begin(), c.fields.end());
      bytes.push_back(0xC8);
      const DecodedRecord& r = Chain(bytes);
      const DateTimeSlot& filled = kind == 102 ? r.StartTime : r.EndTime;
      const DateTimeSlot& other = kind == 102 ? r.EndTime : r.StartTime;
      EXPECT_EQ(state.ReadPos, 9);
      EXPECT_EQ(filled.Id, kind);
      EXPECT_EQ(filled.DateText.View(), c.date);
      EXPECT_EQ(filled.TimeText.View(), c.time);
      EXPECT_EQ(filled.Flag, c.flag);
      EXPECT_EQ(other.Id, 0);  // 103 leaves StartTime untouched, and 102 EndTime
      EXPECT_EQ(other.DateText.View(), "");
      EXPECT_EQ(other.TimeText.View(), "");
    }
  }
  EXPECT_TRUE(ui.Messages.empty());
}

// Service records are stepped over by their own lengths (16, 19, 12), with the day first in
// their texts, and the chain goes on with the element behind them.
TEST_F(ElementChainTest, ServiceRecords) {
  const DecodedRecord& r = Chain({
      0xD2,                    // 210 at 0
      5, 3, 7, 9, 0, 5,        // first date-time: 2005-03-07 09:00:05
      0xEE,                    // byte 7, not read
      99, 12, 31, 23, 59, 200, // second date-time, second 200 rendered as 20
      0xEE,                    // byte 14, not read
      0xAB,                    // byte 15
      0xD3,                    // 211 at 16
      0, 1, 1, 0, 0, 0,        // 2000-01-01 00:00:00
      0x00,                    // not read
      255, 255, 255, 255, 255, 255,
      0x00,                    // not read
      0x00, 0x01, 0x00, 0x02,  // value 65538
      0xD4,                    // 212 at 35
      6, 4, 7, 10, 11, 12,     // 2006-04-07 10:11:12
      0x66, 0x66, 0x66, 0x66, 0x66,  // bytes 7 to 11, not read
      0x6A, 0x07,              // 106 at 47, decoded after the service records
      0xC8,
  });
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_EQ(state.ReadPos, 49);
  EXPECT_EQ(r.ServiceRecord210.Id, 210);
  EXPECT_EQ(r.ServiceRecord210.Text1.View(), "07.03.2005 09:00:05");
  EXPECT_EQ(r.ServiceRecord210.Text2.View(), "31.12.2099 23:59:20");
  EXPECT_EQ(r.ServiceRecord210.Byte15, 0xABu);
  EXPECT_EQ(r.ServiceRecord211.Id, 211);
  EXPECT_EQ(r.ServiceRecord211.Text1.View(), "01.01.2000 00:00:00");
  EXPECT_EQ(r.ServiceRecord211.Text2.View(), "25.25.2255 25:25:25");
  EXPECT_EQ(r.ServiceRecord211.Value15, 65538u);
  EXPECT_EQ(r.ServiceRecord212.Id, 212);
  EXPECT_EQ(r.ServiceRecord212.Text1.View(), "07.04.2006 10:11:12");
  EXPECT_EQ(r.StartTime.Id, 0);  // the unread bytes of 212 are no 102
  EXPECT_EQ(r.Element106.Id, 106);
  EXPECT_EQ(r.Element106.Byte1, 7);
}

// The unread bytes 7 and 14 of 210 and 211 change nothing, and 211's value is unsigned.
TEST_F(ElementChainTest, ServiceRecordUnreadBytesAndLargestValue) {
  for (uint8_t filler : {uint8_t{0x00}, uint8_t{0xFF}}) {
    SCOPED_TRACE(int{filler});
    const DecodedRecord& r = Chain({
        0xD3,                    // 211
        5, 3, 7, 9, 0, 5,        // first date-time
        filler,                  // byte 7
        5, 3, 8, 9, 0, 6,        // second date-time
        filler,                  // byte 14
        0xFF, 0xFF, 0xFF, 0xFF,  // value 4294967295
        0xC8,
    });
    EXPECT_EQ(state.ReadPos, 19);
    EXPECT_EQ(r.ServiceRecord211.Text1.View(), "07.03.2005 09:00:05");
    EXPECT_EQ(r.ServiceRecord211.Text2.View(), "08.03.2005 09:00:06");
    EXPECT_EQ(r.ServiceRecord211.Value15, 4294967295u);
  }
}

}  // namespace
}  // namespace tarvik
