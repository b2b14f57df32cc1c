// The element chain of a call record: dispatch on the identifier byte and one decoder per
// element kind, each filling its slot of CallRecord and moving ReadPos past its element.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decode/layout.h"

namespace tarvik {

struct DecodingState;
class Ui;

// Runs the element chain of the current record from ReadPos. Returns with ReadPos on the
// first byte the record did not consume: the identifier 200 of the next record, a byte that
// is no element identifier, or an offset at or past DataSize. A byte that is no identifier
// before DataSize is reported through `ui` (a modal box) before returning, and the result is
// then true. A chain of many elements (a damaged record can hold millions) lets the window
// handle its events once every kElementsPerEventCall elements; the record loop does so once
// per record.
bool DecodeElements(DecodingState& state, Ui& ui);
inline constexpr int kElementsPerEventCall = 256;

// The message for a byte that is no element identifier, as shown to the user (UTF-8).
std::string UnknownElementMessage(int64_t recordStart, int64_t readPos, uint8_t id);

// Text rules of dates and times.
std::string TwoDigitText(uint8_t b);   // decimal text cut to 2 characters, "0" before 1
std::string YearText(uint8_t b);       // layout::kYearBase + b
std::string FractionText(uint8_t b);   // b * 100 cut to 3 characters

// The record checksum's sums so far: the bytes from Start to End - 1 of the record at Start,
// split into high bytes (even distance from Start) and low bytes. Each element 116 of a
// record adds only the bytes behind the previous one, so a damaged record of many 116
// elements is summed once instead of once per element. DecodeElements keeps one per record.
struct ChecksumSums {
  const uint8_t* Data = nullptr;
  int64_t Start = -1;
  int64_t End = 0;
  uint32_t High = 0;
  uint32_t Low = 0;
};

// The 16-bit sum of element 116: the bytes from RecordStart through P + 1 read as big-endian
// words from RecordStart (an odd last byte as the high byte of a final word), added modulo
// 65536. `sums` carries what earlier calls for the same record and data summed; sums of
// another record, other data or a later position are started afresh.
uint16_t RecordChecksum(const DecodingState& state, int64_t p, ChecksumSums* sums);

// FailureCauseTable: the texts of cause indexes 0 to 15, in CP1251.
extern const std::string_view kFailureCauseTable[layout::kFailureCauseCount];

}  // namespace tarvik
