// The decoded record: one call record of an AMA file while it is decoded and written out.
// A fixed part for the record head and one slot per element kind; an element that did not
// occur in the record keeps its slot as in the blank template (Id 0, numbers 0, texts empty,
// SumStatus '0').
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "decode/layout.h"

namespace tarvik {

// A text of at most N single-byte characters; what goes beyond N is dropped without a signal.
template <size_t N>
struct Text {
  static_assert(N < 256);
  static constexpr size_t kCapacity = N;

  uint8_t Size = 0;
  char Chars[N] = {};

  void Append(char c) {
    if (Size < N) Chars[Size++] = c;
  }
  void Append(std::string_view s) {
    size_t take = std::min(s.size(), N - Size);
    std::memcpy(Chars + Size, s.data(), take);
    Size = static_cast<uint8_t>(Size + take);
  }
  void Assign(std::string_view s) {
    Size = 0;
    Append(s);
  }
  std::string_view View() const { return {Chars, Size}; }
};

struct RecordHeader {
  uint8_t RecordType = 0;
  uint16_t RecordLength = 0;
  uint32_t RecordIndex = 0;
  uint32_t CallId = 0;
  uint8_t Flags11[8] = {};
  uint8_t Flags12[8] = {};
  uint8_t Flags13[2] = {};
  uint8_t Nibble14 = 0;
  uint8_t AreaCodeLength = 0;
  uint8_t NumberLength = 0;
  Text<layout::kCallingNumberCapacity> CallingNumber;
};

struct CalledNumberSlot {  // 100
  uint8_t Id = 0;
  uint8_t DigitCount = 0;
  Text<layout::kNumberCapacity> Digits;
};
struct Number101Slot {  // 101
  uint8_t Id = 0;
  uint8_t Flag = 0;
  uint8_t DigitCount = 0;
  Text<layout::kNumberCapacity> Digits;
};
struct DateTimeSlot {  // 102, 103
  uint8_t Id = 0;
  Text<layout::kDateTextCapacity> DateText;
  Text<layout::kTimeTextCapacity> TimeText;
  uint8_t Flag = 0;
};
struct Element104Slot {
  uint8_t Id = 0;
  int64_t Value = 0;
};
struct TwoByteSlot {  // 105, 108
  uint8_t Id = 0;
  uint8_t Byte1 = 0;
  uint8_t Byte2 = 0;
};
struct OneByteSlot {  // 106, 107, 110, 111
  uint8_t Id = 0;
  uint8_t Byte1 = 0;
};
struct Number109Slot {  // 109
  uint8_t Id = 0;
  uint8_t DigitCount = 0;
  Text<layout::kLongNumberCapacity> Digits;
};
struct FailureCauseSlot {  // 112
  uint8_t Id = 0;
  uint8_t CauseIndex = 0;
  Text<layout::kCauseTextCapacity> CauseText;
};
struct NineByteSlot {  // 113, 114
  uint8_t Id = 0;
  uint16_t Word1 = 0;
  uint16_t Word3 = 0;
  uint8_t Byte5 = 0;
  uint16_t Word6 = 0;
  uint8_t Byte8 = 0;
};
struct CallDurationSlot {  // 115
  uint8_t Id = 0;
  uint32_t Value = 0;
};
struct ChecksumSlot {  // 116
  uint8_t Id = 0;
  uint8_t Byte1 = 0;
  uint16_t StoredSum = 0;
  char SumStatus = 0;  // '0' when the sums agree, '1' when they differ
};
struct Element117Slot {
  uint8_t Id = 0;
  uint8_t Byte1 = 0;
  uint32_t Value2 = 0;
  uint32_t Value6 = 0;
};
struct Element118Slot {
  uint8_t Id = 0;
  uint8_t Length = 0;
};
struct Number119Slot {
  uint8_t Id = 0;
  uint8_t Length = 0;
  uint8_t DigitCount = 0;
  Text<layout::kLongNumberCapacity> Digits;
};
struct IdOnlySlot {  // 120, 122, 123
  uint8_t Id = 0;
};
struct Element121Slot {
  uint8_t Id = 0;
  uint16_t Word2 = 0;
};
struct ServiceRecord210Slot {
  uint8_t Id = 0;
  Text<layout::kServiceTextCapacity> Text1;
  Text<layout::kServiceTextCapacity> Text2;
  uint32_t Byte15 = 0;
};
struct ServiceRecord211Slot {
  uint8_t Id = 0;
  Text<layout::kServiceTextCapacity> Text1;
  Text<layout::kServiceTextCapacity> Text2;
  uint32_t Value15 = 0;
};
struct ServiceRecord212Slot {
  uint8_t Id = 0;
  Text<layout::kServiceTextCapacity> Text1;
};

// The shape of CallRecord and BlankRecord.
struct DecodedRecord {
  RecordHeader Header;
  CalledNumberSlot CalledNumber;   // 100
  Number101Slot Number101;         // 101
  DateTimeSlot StartTime;          // 102
  DateTimeSlot EndTime;            // 103
  Element104Slot Element104;       // 104
  TwoByteSlot Element105;          // 105
  OneByteSlot Element106;          // 106
  OneByteSlot Element107;          // 107
  TwoByteSlot Element108;          // 108
  Number109Slot Number109;         // 109
  OneByteSlot Element110;          // 110
  OneByteSlot Element111;          // 111
  FailureCauseSlot FailureCause;   // 112
  NineByteSlot Element113;         // 113
  NineByteSlot Element114;         // 114
  CallDurationSlot CallDuration;   // 115
  ChecksumSlot Checksum;           // 116
  Element117Slot Element117;       // 117
  Element118Slot Element118;       // 118
  Number119Slot Number119;         // 119
  IdOnlySlot Element120;           // 120
  Element121Slot Element121;       // 121
  IdOnlySlot Element122;           // 122
  IdOnlySlot Element123;           // 123
  ServiceRecord210Slot ServiceRecord210;
  ServiceRecord211Slot ServiceRecord211;
  ServiceRecord212Slot ServiceRecord212;
};

struct DecodingState;

// Sets every field of BlankRecord to 0 or the empty text, then Checksum.SumStatus to '0'.
void ClearBlankRecord(DecodingState& state);

// Copies BlankRecord into CallRecord, every slot and the head.
void ResetCallRecord(DecodingState& state);

// Marks every element of `record` absent (each slot's Id 0), leaving the rest of the slots as
// they are: the cheap reset between two records of a run. The head's decoder and each element
// decoder set every field of what they decode, and the export line and the run's figures read
// a slot only when its element is present, so a record decoded after this reads as one
// decoded on the blank.
void ClearElements(DecodedRecord& record);

// Whether the record's element 116 is there and its sum did not match.
inline bool ChecksumMismatch(const DecodedRecord& record) {
  return record.Checksum.Id == layout::kChecksum && record.Checksum.SumStatus == '1';
}

}  // namespace tarvik
