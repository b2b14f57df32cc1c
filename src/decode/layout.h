// The byte layout of AMA call records: the record head and the element identifiers with
// their lengths and field offsets. The decoders, the generator and the tests all use these.
#pragma once

#include <cstdint>

namespace tarvik::layout {

// Record head, 16 bytes, multi-byte values big-endian:
//   0 type (200) | 1-2 length (not used) | 3-6 record index | 7-10 call id |
//   11 flags (bits 0-7) | 12 flags (bits 0-7) | 13 flags (bits 0-1) | 14 nibble (bits 7-4) |
//   15 area code length (bits 7-5), number length (bits 4-0) | 16.. calling number digits
inline constexpr int kHeadSize = 16;
inline constexpr int kHeadType = 0;
inline constexpr int kHeadLength = 1;
inline constexpr int kHeadRecordIndex = 3;
inline constexpr int kHeadCallId = 7;
inline constexpr int kHeadFlags11 = 11;
inline constexpr int kHeadFlags12 = 12;
inline constexpr int kHeadFlags13 = 13;
inline constexpr int kHeadNibble14 = 14;
inline constexpr int kHeadDigitLengths = 15;
inline constexpr int kHeadDigits = 16;
inline constexpr uint8_t kRecordType = 200;  // also the identifier that ends a record's chain
inline constexpr int kCallingNumberCapacity = 32;

// The bytes that n digits occupy, two to a byte: ceil(n / 2).
constexpr int DigitBytes(int n) { return (n + 1) / 2; }

// The digit counts of head byte 15 (`lengths`), and the bytes of the head with the calling
// number's digits behind it (the area code's and the number's together): where the record's
// element chain begins. The head decoder and the walk that finds where records end both read
// a head's length so.
constexpr int AreaCodeLength(uint8_t lengths) { return lengths >> 5; }
constexpr int NumberLength(uint8_t lengths) { return lengths & 0x1F; }
constexpr int HeadBytes(uint8_t lengths) {
  return kHeadDigits + DigitBytes(AreaCodeLength(lengths) + NumberLength(lengths));
}

// Element identifiers (in ASCII, 100 to 123 are "d" to "z" and "{").
enum ElementId : uint8_t {
  kCalledNumber = 100,
  kNumber101 = 101,
  kStartTime = 102,
  kEndTime = 103,
  kElement104 = 104,
  kElement105 = 105,
  kElement106 = 106,
  kElement107 = 107,
  kElement108 = 108,
  kNumber109 = 109,
  kElement110 = 110,
  kElement111 = 111,
  kFailureCause = 112,
  kElement113 = 113,
  kElement114 = 114,
  kCallDuration = 115,
  kChecksum = 116,
  kElement117 = 117,
  kElement118 = 118,
  kNumber119 = 119,
  kElement120 = 120,
  kElement121 = 121,
  kElement122 = 122,
  kElement123 = 123,
  kServiceRecord210 = 210,
  kServiceRecord211 = 211,
  kServiceRecord212 = 212,
};

// Bytes of an element, identifier included, for the kinds of fixed length; 0 for the
// kinds whose length depends on their bytes (100, 101, 109: digit count; 118, 119: length
// byte) and for bytes that are no element identifier.
constexpr int FixedLength(uint8_t id) {
  switch (id) {
    case kStartTime: case kEndTime: return 9;
    case kElement104: return 4;
    case kElement105: case kElement108: return 3;
    case kElement106: case kElement107: case kElement110: case kElement111:
    case kFailureCause: return 2;
    case kElement113: case kElement114: return 9;
    case kCallDuration: return 5;
    case kChecksum: return 4;
    case kElement117: return 10;
    case kElement120: return 15;
    case kElement121: case kElement122: return 5;
    case kElement123: return 6;
    case kServiceRecord210: return 16;
    case kServiceRecord211: return 19;
    case kServiceRecord212: return 12;
    default: return 0;
  }
}

constexpr bool IsElementId(uint8_t id) {
  return (id >= kCalledNumber && id <= kElement123) ||
         (id >= kServiceRecord210 && id <= kServiceRecord212);
}

// Digit strings: 100 and 109 are id | count | digits; 101 is id | flag (bit 0) | count |
// digits; 119 is id | length | count | digits | unread bytes up to its length.
inline constexpr int kDigitCountAt = 1;        // 100, 109
inline constexpr int kDigitsAt = 2;            // 100, 109
inline constexpr int k101FlagAt = 1;
inline constexpr int k101DigitCountAt = 2;
inline constexpr int k101DigitsAt = 3;
inline constexpr int k119LengthAt = 1;
inline constexpr int k119DigitCountAt = 2;
inline constexpr int k119DigitsAt = 3;
inline constexpr int kNumberCapacity = 32;     // 100, 101
inline constexpr int kLongNumberCapacity = 40;  // 109, 119

// Date-time 102 and 103: id | year-2000 | month | day | hour | minute | second | fraction | flag.
inline constexpr int kTimeYear = 1;
inline constexpr int kTimeMonth = 2;
inline constexpr int kTimeDay = 3;
inline constexpr int kTimeHour = 4;
inline constexpr int kTimeMinute = 5;
inline constexpr int kTimeSecond = 6;
inline constexpr int kTimeFraction = 7;
inline constexpr int kTimeFlag = 8;
inline constexpr int kYearBase = 2000;  // the year byte counts from it, in 102, 103 and 210-212

// Service records: 210 and 211 are id | date-time (6) | unread | date-time (6) | unread |
// byte 15 (210) or a 32-bit value at 15-18 (211); 212 is id | date-time (6) | 5 unread.
// A service date-time is year-2000, month, day, hour, minute, second.
inline constexpr int kServiceFirstAt = 1;
inline constexpr int kServiceSecondAt = 8;
inline constexpr int kServiceValueAt = 15;
inline constexpr int kServiceDateTimeSize = 6;

// Fixed layouts (byte offsets inside the element, identifier at 0).
inline constexpr int k104ValueAt = 1;     // 24-bit
inline constexpr int kByte1At = 1;        // 105-108, 110, 111, 117
inline constexpr int kByte2At = 2;        // 105, 108
inline constexpr int kCauseAt = 1;        // 112
inline constexpr int kWord1At = 1;        // 113, 114: 16-bit
inline constexpr int kWord3At = 3;        //           16-bit
inline constexpr int kByte5At = 5;
inline constexpr int kWord6At = 6;        //           16-bit
inline constexpr int kByte8At = 8;
inline constexpr int kDurationAt = 1;     // 115: 32-bit
inline constexpr int kStoredSumAt = 2;    // 116: 16-bit; the sum covers the head through byte 1
inline constexpr int k117Value2At = 2;    // 32-bit
inline constexpr int k117Value6At = 6;    // 32-bit
inline constexpr int k118LengthAt = 1;
inline constexpr int k121Word2At = 2;     // 16-bit

inline constexpr int kFailureCauseCount = 16;
inline constexpr int kCauseTextCapacity = 30;

// Texts of the date-time elements: "YYYY-MM-DD", "hh:mm:ss.fff", and the service records'
// "DD.MM.YYYY hh:mm:ss" in a text of 20.
inline constexpr int kDateTextCapacity = 10;
inline constexpr int kTimeTextCapacity = 12;
inline constexpr int kServiceTextCapacity = 20;

// How the bytes of every element kind are counted, for the decoders and for the walk that
// finds where records end without decoding them (record_walk.h): `Fixed` bytes, plus the
// bytes of the digit count stored at `DigitCountAt` (100, 101, 109), or the value of the byte
// at `LengthAt`, at least 1 (118, 119: a length of 0 would leave the chain on that element).
// All 0 for bytes that are no element identifier.
struct ElementLengthRule {
  uint8_t Fixed = 0;
  uint8_t DigitCountAt = 0;  // 0: none
  uint8_t LengthAt = 0;      // 0: none
};
inline constexpr auto kElementLengthRules = [] {
  struct Table {
    ElementLengthRule Rules[256];
  } table{};
  for (int id = 0; id < 256; ++id) {
    table.Rules[id].Fixed = static_cast<uint8_t>(FixedLength(static_cast<uint8_t>(id)));
  }
  table.Rules[kCalledNumber] = {kDigitsAt, kDigitCountAt, 0};
  table.Rules[kNumber109] = {kDigitsAt, kDigitCountAt, 0};
  table.Rules[kNumber101] = {k101DigitsAt, k101DigitCountAt, 0};
  table.Rules[kElement118] = {0, 0, k118LengthAt};
  table.Rules[kNumber119] = {0, 0, k119LengthAt};
  return table;
}();

static_assert(kDigitCountAt == 1 && k101DigitCountAt == 2 && k118LengthAt == 1 &&
              k119LengthAt == 1, "ElementLength reads the counts from bytes 1 and 2");

// The bytes of the element whose identifier is `id`, given its bytes 1 and 2 (`id` must be
// an element identifier).
constexpr int ElementLength(uint8_t id, uint8_t byte1, uint8_t byte2) {
  const ElementLengthRule& rule = kElementLengthRules.Rules[id];
  const uint8_t count = rule.DigitCountAt == 1 ? byte1 : rule.DigitCountAt == 2 ? byte2 : 0;
  const int digits = DigitBytes(count);
  const int byLength = rule.LengthAt == 0 ? 0 : byte1 > 1 ? byte1 : 1;
  return rule.Fixed + digits + byLength;
}

}  // namespace tarvik::layout
