#include "export/export_line.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "decode/layout.h"
#include "export/decimal_text.h"
#include "export/run_state.h"
#include "platform/output_file.h"
#include "platform/ui.h"

namespace tarvik {
namespace {

// The most bytes a line takes besides its NullText fields: each of the 51 fields at most
// 20 decimal digits or its text's capacity, and its delimiter. The seven fields that can
// carry NullText (4, 8, 9, 15 to 18) add the length of NullText each.
constexpr size_t kNullFields = 7;
constexpr size_t kMaxLineWithoutNulls =
    51 * (20 + 1) + decltype(RecordHeader::CallingNumber)::kCapacity +
    decltype(CalledNumberSlot::Digits)::kCapacity + 2 * decltype(DateTimeSlot::DateText)::kCapacity +
    2 * decltype(DateTimeSlot::TimeText)::kCapacity + decltype(Number109Slot::Digits)::kCapacity +
    decltype(Number101Slot::Digits)::kCapacity;

// Copies `n` bytes: a text of up to 16 (NullText is a few characters) by two overlapping
// moves of fixed size, which read and write only inside the text's bytes; a call of memcpy
// costs more than such a copy.
inline void CopyShort(char* to, const char* from, size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0 && n < 4) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  } else if (n > 16) {
    std::memcpy(to, from, n);
  }
}

// Masks over a word of eight bytes, byte k being bits 8k to 8k + 7 (the order in memory on a
// little-endian machine).
constexpr uint64_t Bytes(int first, int last) {  // bytes `first` to `last` all ones
  return (~uint64_t{0} >> (56 - 8 * (last - first))) << (8 * first);
}
constexpr uint64_t kEachByte = 0x0101010101010101ull;    // x * kEachByte: x in all 8 bytes
constexpr uint64_t kEach16Bits = 0x0001000100010001ull;  // x in all four 16-bit lanes
constexpr uint64_t kEach32Bits = 0x0000000100000001ull;  // x in both 32-bit halves
// The bits that a flag byte has when it is neither 0 nor 1.
constexpr uint64_t kNotZeroOrOne = 0xFE * kEachByte;
// Flags12 bytes 0 and 2 to 5 are written with the flags; byte 1 is field 12, 6 and 7 are unused.
constexpr uint64_t kFlags12Written = Bytes(0, 0) | Bytes(2, 5);

// The eight bytes of four fields of 0, "0;0;0;0;" with `d` for ";", as one word.
uint64_t FourZeroFields(char d) {
  if constexpr (std::endian::native == std::endian::little) {
    // "0" and the delimiter in every 16 bits.
    return (uint64_t{'0'} | uint64_t{static_cast<uint8_t>(d)} << 8) * kEach16Bits;
  } else {
    const char bytes[8] = {'0', d, '0', d, '0', d, '0', d};
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
  }
}

// Fields 25 to 37: the eight flags of head byte 11, then flags 0 and 2 to 5 of byte 12,
// each "0" or "1" and a delimiter. Four flags are spread into one 8-byte word ("f;f;f;f;")
// by shifts and masks instead of thirteen fields one by one. Flags other than 0 and 1 (a
// record not made by the head's decoder) are written one by one, as decimal numbers.
char* PutHeadFlags(char* p, const RecordHeader& h, char d) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t f11;
    uint64_t f12;
    std::memcpy(&f11, h.Flags11, 8);
    std::memcpy(&f12, h.Flags12, 8);
    if (((f11 | (f12 & kFlags12Written)) & kNotZeroOrOne) == 0) {
      // A flag of 1 in the low bit of "0" makes "1".
      const uint64_t pattern = FourZeroFields(d);
      auto four = [&p, pattern](uint64_t x) {  // four flag bytes in the low 32 bits
        x = (x | x << 16) & (0xFFFF * kEach32Bits);  // two bytes in each 32 bits
        x = (x | x << 8) & (0xFF * kEach16Bits);     // one byte in each 16 bits
        x |= pattern;
        std::memcpy(p, &x, 8);
        p += 8;
      };
      four(f11 & Bytes(0, 3));
      four(f11 >> 32);
      four((f12 & Bytes(0, 0)) | (f12 >> 8 & Bytes(1, 3)));  // Flags12 bytes 0, 2, 3, 4
      *p++ = static_cast<char>('0' + h.Flags12[5]);
      *p++ = d;
      return p;
    }
  }
  auto decimal = [&p, d](uint8_t value) {
    p = PutDecimalAt(p, value);
    *p++ = d;
  };
  for (int k = 0; k < 8; ++k) decimal(h.Flags11[k]);
  decimal(h.Flags12[0]);
  for (int k = 2; k <= 5; ++k) decimal(h.Flags12[k]);
  return p;
}

}  // namespace

std::string WriteFailureMessage(int64_t lines) {
  return "Ошибка! Достигнут максимальный размер файла! Записей : " + std::to_string(lines);
}

void ReportWriteFailure(RunState& state, int64_t linesLost, Ui& ui) {
  state.Counting.LineCounter -= static_cast<int32_t>(linesLost);
  ui.ShowMessage(WriteFailureMessage(state.Counting.LineCounter - 1));
}

size_t MaxLineFieldBytes(size_t nullTextSize) {
  return kMaxLineWithoutNulls + kNullFields * nullTextSize;
}

char* ComposeLineFields(char* p, DecodedRecord& r, char d, std::string_view null) {
  using namespace layout;
  const RecordHeader& h = r.Header;
  if (h.Flags11[3] == 1) r.FailureCause.CauseIndex = 16;

  // Each field of an element is written from its slot only when the element is present; an
  // absent one's fields are the blank's texts (0, empty, NullText where the line has it),
  // written as such. The slots of absent elements are not read at all, so the record loop
  // need only mark the elements absent between two records (ClearElements).
  auto decimal = [&p, d](auto value) {
    if constexpr (sizeof(value) == 1) {
      p = PutDecimalAt(p, static_cast<uint8_t>(value));
    } else if constexpr (sizeof(value) <= 4) {
      p = PutDecimalAt(p, static_cast<uint32_t>(value));
    } else {
      p = PutDecimalAt(p, static_cast<uint64_t>(value));
    }
    *p++ = d;
  };
  auto bytes = [&p, d](std::string_view text) {
    CopyShort(p, text.data(), text.size());
    p += text.size();
    *p++ = d;
  };
  auto text = [&p, d](const auto& t) {
    // The whole fixed-capacity array is copied (a few wide moves), then the end is set by
    // the text's length: cheaper than a copy of variable length.
    std::memcpy(p, t.Chars, sizeof t.Chars);
    p += t.Size;
    *p++ = d;
  };
  auto empty = [&p, d] { *p++ = d; };
  // `n` fields of 0, eight bytes ("0;0;0;0;") at a time.
  const uint64_t four = FourZeroFields(d);
  auto zeros = [&p, four](int n) {
    for (int i = 0; i < n; i += 4) std::memcpy(p + 2 * i, &four, 8);
    p += 2 * n;
  };
  auto decimalIf = [&](bool present, auto value) {
    if (present) {
      decimal(value);
    } else {
      zeros(1);
    }
  };

  const bool has100 = r.CalledNumber.Id == kCalledNumber;
  const bool has101 = r.Number101.Id == kNumber101;
  const bool has102 = r.StartTime.Id == kStartTime;
  const bool has103 = r.EndTime.Id == kEndTime;
  const bool has109 = r.Number109.Id == kNumber109;
  const bool has112 = r.FailureCause.Id == kFailureCause;
  const bool has113 = r.Element113.Id == kElement113;
  const bool has114 = r.Element114.Id == kElement114;
  const bool has115 = r.CallDuration.Id == kCallDuration;

  decimal(h.RecordIndex);                                         // 1
  decimal(h.CallId);                                              // 2
  text(h.CallingNumber);                                          // 3
  if (has100) {                                                   // 4
    text(r.CalledNumber.Digits);
  } else {
    bytes(null);
  }
  if (has102) {                                                   // 5-7
    text(r.StartTime.DateText);
    text(r.StartTime.TimeText);
    decimal(r.StartTime.Flag);
  } else {
    empty();
    empty();
    zeros(1);
  }
  if (has103) {                                                   // 8, 9
    text(r.EndTime.DateText);
    text(r.EndTime.TimeText);
  } else {
    bytes(null);
    bytes(null);
  }
  decimalIf(has115, r.CallDuration.Value);                        // 10
  decimal(h.Nibble14);                                            // 11
  decimal(h.Flags12[1]);                                          // 12
  // 13: 16 with head flag 11 bit 3, whatever the record carried.
  decimal(h.Flags11[3] == 1 ? uint8_t{16} : has112 ? r.FailureCause.CauseIndex : uint8_t{0});
  if (has109) {                                                   // 14
    text(r.Number109.Digits);
  } else {
    empty();
  }
  if (has113) {                                                   // 15, 16
    decimal(r.Element113.Word1);
    decimal(r.Element113.Word3);
  } else {
    bytes(null);
    bytes(null);
  }
  if (has114) {                                                   // 17, 18
    decimal(r.Element114.Word1);
    decimal(r.Element114.Word3);
  } else {
    bytes(null);
    bytes(null);
  }
  if (has113) {                                                   // 19-21
    decimal(r.Element113.Byte5);
    decimal(r.Element113.Word6);
    decimal(r.Element113.Byte8);
  } else {
    zeros(3);
  }
  if (has114) {                                                   // 22-24
    decimal(r.Element114.Byte5);
    decimal(r.Element114.Word6);
    decimal(r.Element114.Byte8);
  } else {
    zeros(3);
  }
  p = PutHeadFlags(p, h, d);                                      // 25-37
  if (has101) {                                                   // 38, 39
    decimal(r.Number101.Flag);
    text(r.Number101.Digits);
  } else {
    zeros(1);
    empty();
  }
  decimalIf(has103, r.EndTime.Flag);                              // 40
  // 41-49: elements that most records lack, all nine fields 0 when none is there.
  const bool has104 = r.Element104.Id == kElement104;
  const bool has105 = r.Element105.Id == kElement105;
  const bool has106 = r.Element106.Id == kElement106;
  const bool has107 = r.Element107.Id == kElement107;
  const bool has108 = r.Element108.Id == kElement108;
  const bool has110 = r.Element110.Id == kElement110;
  const bool has111 = r.Element111.Id == kElement111;
  if (has104 | has105 | has106 | has107 | has108 | has110 | has111) {
    decimalIf(has104, r.Element104.Value);                        // 41
    decimalIf(has105, r.Element105.Byte1);                        // 42
    decimalIf(has105, r.Element105.Byte2);                        // 43
    decimalIf(has106, r.Element106.Byte1);                        // 44
    decimalIf(has107, r.Element107.Byte1);                        // 45
    decimalIf(has108, r.Element108.Byte1);                        // 46
    decimalIf(has108, r.Element108.Byte2);                        // 47
    decimalIf(has110, r.Element110.Byte1);                        // 48
    decimalIf(has111, r.Element111.Byte1);                        // 49
  } else {
    zeros(9);
  }
  *p++ = r.Checksum.Id == kChecksum ? r.Checksum.SumStatus : '0';  // 50
  *p++ = d;
  if (r.Element121.Id == kElement121) {                           // 51
    p = PutDecimalAt(p, static_cast<uint32_t>(r.Element121.Word2));
  } else {
    *p++ = '0';
  }
  return p;
}

}  // namespace tarvik
