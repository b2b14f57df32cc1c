#include "decode/elements.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "decode/bytes.h"
#include "decode/decoding_state.h"
#include "decode/digits.h"
#include "decode/layout.h"
#include "platform/ui.h"

namespace tarvik {

const std::string_view kFailureCauseTable[layout::kFailureCauseCount] = {
    "\xCD\xE5\xEE\xEF\xF0.\xEF\xF0\xE8\xF7.",                          // Неопр.прич.
    "\xCD\xE5\xEF\xEE\xEB\xED\xFB\xE9 \xED\xEE\xEC\xE5\xF0",          // Неполный номер
    "\xCD\xE5\xEE\xF2\xE2\xE5\xF2 \xE0\xE1.",                          // Неответ аб.
    "\xC7\xE0\xED\xFF\xF2\xEE\xF1\xF2\xFC \xE0\xE1.",                  // Занятость аб.
    "\xCD\xE5\xEF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xFB\xE9 \xED\xEE\xEC\xE5\xF0",  // Неправильный номер
    "\xCF\xE5\xF0\xE5\xE3\xF0\xF3\xE7\xEA\xE0",                        // Перегрузка
    "\xC2\xED\xF3\xF2\xF0. \xEE\xF8.",                                 // Внутр. ош.
    "\xCE\xF2\xEA\xE0\xE7 \xE2 \xEF\xF0\xE5\xE4.\xF3\xF1\xEB\xF3\xE3\xE8",  // Отказ в пред.услуги
    "\xD0\xE5\xE7\xE5\xF0\xE2",  // Резерв, indexes 8 to 15
    "\xD0\xE5\xE7\xE5\xF0\xE2",
    "\xD0\xE5\xE7\xE5\xF0\xE2",
    "\xD0\xE5\xE7\xE5\xF0\xE2",
    "\xD0\xE5\xE7\xE5\xF0\xE2",
    "\xD0\xE5\xE7\xE5\xF0\xE2",
    "\xD0\xE5\xE7\xE5\xF0\xE2",
    "\xD0\xE5\xE7\xE5\xF0\xE2",
};

namespace {

// The failure causes as slot texts, and the empty text for indexes beyond the table.
using CauseText = decltype(FailureCauseSlot::CauseText);
const std::array<CauseText, layout::kFailureCauseCount + 1> kCauseTexts = [] {
  std::array<CauseText, layout::kFailureCauseCount + 1> texts{};
  for (int i = 0; i < layout::kFailureCauseCount; ++i) texts[i].Assign(kFailureCauseTable[i]);
  return texts;
}();

// The text rules of dates and times. Their texts always fit their slots (a date 10 of 10
// characters, a time at most 12 of 12, a service date-time 19 of 20), so the rules write
// straight into the characters of the slot's text, without a capacity check per character;
// WriteText sets the length afterwards.
constexpr size_t kDateChars = 10;
constexpr size_t kMaxTimeChars = 12;  // "hh:mm:ss." and a fraction of three
constexpr size_t kServiceDateTimeChars = 19;
static_assert(decltype(DateTimeSlot::DateText)::kCapacity >= kDateChars);
static_assert(decltype(DateTimeSlot::TimeText)::kCapacity >= kMaxTimeChars);
static_assert(decltype(ServiceRecord210Slot::Text1)::kCapacity >= kServiceDateTimeChars);
static_assert(decltype(ServiceRecord211Slot::Text2)::kCapacity >= kServiceDateTimeChars);
static_assert(decltype(ServiceRecord212Slot::Text1)::kCapacity >= kServiceDateTimeChars);

// The two-digit text of every byte value: its decimal text cut to the first two characters,
// one character getting a "0" in front (7 -> "07", 42 -> "42", 123 -> "12"). For 0 to 99
// this is the value in two digits.
constexpr auto kTwoDigitTexts = [] {
  std::array<std::array<char, 2>, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned v = b >= 100 ? b / 10u : b;
    table[b] = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
  }
  return table;
}();

char* PutTwoDigit(char* p, unsigned b) {
  std::memcpy(p, kTwoDigitTexts[b].data(), 2);
  return p + 2;
}

// The four digits of every year kYearBase + b.
constexpr auto kYearTexts = [] {
  std::array<std::array<char, 4>, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned y = layout::kYearBase + b;
    table[b] = {static_cast<char>('0' + y / 1000), static_cast<char>('0' + y / 100 % 10),
                static_cast<char>('0' + y / 10 % 10), static_cast<char>('0' + y % 10)};
  }
  return table;
}();

char* PutYear(char* p, uint8_t b) {
  std::memcpy(p, kYearTexts[b].data(), 4);
  return p + 4;
}

// The fraction text of every byte value: b * 100 cut to its first three characters,
// 0 -> "0", 1-9 -> "b00", 10-99 -> "b0", 100-255 -> "b"; three characters and a length.
struct FractionTextChars {
  char Chars[3];
  uint8_t Size;
};
constexpr auto kFractionTexts = [] {
  std::array<FractionTextChars, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    FractionTextChars& t = table[b];
    if (b == 0) {
      t.Chars[t.Size++] = '0';
      continue;
    }
    unsigned v = b < 10 ? b * 100u : b < 100 ? b * 10u : b;
    t.Chars[t.Size++] = static_cast<char>('0' + v / 100);
    t.Chars[t.Size++] = static_cast<char>('0' + v / 10 % 10);
    t.Chars[t.Size++] = static_cast<char>('0' + v % 10);
  }
  return table;
}();

char* PutFraction(char* p, uint8_t b) {
  // All three characters are copied (the time's text has room for them); the length says
  // how many belong to the text.
  const FractionTextChars& t = kFractionTexts[b];
  std::memcpy(p, t.Chars, 3);
  return p + t.Size;
}

// "DD.MM.YYYY hh:mm:ss" of the six bytes y, mo, d, h, mi, s from `at`.
template <typename In>
char* PutServiceDateTime(char* p, const In in, int64_t at) {
  p = PutTwoDigit(p, ReadU8(in, at + 2));
  *p++ = '.';
  p = PutTwoDigit(p, ReadU8(in, at + 1));
  *p++ = '.';
  p = PutYear(p, ReadU8(in, at));
  *p++ = ' ';
  p = PutTwoDigit(p, ReadU8(in, at + 3));
  *p++ = ':';
  p = PutTwoDigit(p, ReadU8(in, at + 4));
  *p++ = ':';
  return PutTwoDigit(p, ReadU8(in, at + 5));
}

// Fills `out` with what `put` writes from the start of its characters.
template <size_t N, typename Put>
void WriteText(Text<N>* out, Put put) {
  out->Size = static_cast<uint8_t>(put(out->Chars) - out->Chars);
}

template <typename In>
void DecodeDateTime(const In in, DateTimeSlot* slot, int64_t at) {
  using namespace layout;
  slot->Id = ReadU8(in, at);
  WriteText(&slot->DateText, [&](char* p) {
    p = PutYear(p, ReadU8(in, at + kTimeYear));
    *p++ = '-';
    p = PutTwoDigit(p, ReadU8(in, at + kTimeMonth));
    *p++ = '-';
    return PutTwoDigit(p, ReadU8(in, at + kTimeDay));
  });
  WriteText(&slot->TimeText, [&](char* p) {
    p = PutTwoDigit(p, ReadU8(in, at + kTimeHour));
    *p++ = ':';
    p = PutTwoDigit(p, ReadU8(in, at + kTimeMinute));
    *p++ = ':';
    p = PutTwoDigit(p, ReadU8(in, at + kTimeSecond));
    *p++ = '.';
    return PutFraction(p, ReadU8(in, at + kTimeFraction));
  });
  slot->Flag = ReadU8(in, at + kTimeFlag) & 1;
}

template <typename In, size_t N>
void DecodeServiceDateTime(Text<N>* out, const In in, int64_t at) {
  WriteText(out, [&](char* p) { return PutServiceDateTime(p, in, at); });
}

template <typename In>
void DecodeNineBytes(const In in, NineByteSlot* slot, int64_t at) {
  using namespace layout;
  slot->Id = ReadU8(in, at);
  slot->Word1 = ReadU16Be(in, at + kWord1At);
  slot->Word3 = ReadU16Be(in, at + kWord3At);
  slot->Byte5 = ReadU8(in, at + kByte5At);
  slot->Word6 = ReadU16Be(in, at + kWord6At);
  slot->Byte8 = ReadU8(in, at + kByte8At);
}

template <typename In>
void DecodeOneByte(const In in, OneByteSlot* slot, int64_t at) {
  slot->Id = ReadU8(in, at);
  slot->Byte1 = ReadU8(in, at + layout::kByte1At);
}

template <typename In>
void DecodeTwoBytes(const In in, TwoByteSlot* slot, int64_t at) {
  slot->Id = ReadU8(in, at);
  slot->Byte1 = ReadU8(in, at + layout::kByte1At);
  slot->Byte2 = ReadU8(in, at + layout::kByte2At);
}

}  // namespace

std::string TwoDigitText(uint8_t b) {
  char text[2];
  return std::string(text, PutTwoDigit(text, b));
}

std::string YearText(uint8_t b) {
  char text[4];
  return std::string(text, PutYear(text, b));
}

std::string FractionText(uint8_t b) {
  char text[3];
  return std::string(text, PutFraction(text, b));
}

namespace {

// The high and low byte sums of `count` bytes from `bytes` (high: even distances), added to
// `*high` and `*low` modulo 65536, which is all the checksum needs of them, eight bytes at a
// time: a 64-bit word read in little-endian order holds four high bytes in the low halves of
// its 16-bit lanes and four low bytes in their high halves, so two masks and two additions
// take eight bytes. One multiplication adds up the four lanes modulo 65536, which it does
// exactly while the sum of any three of them stays below 65536: the lanes are folded after at
// most 85 words of at most 255 a lane (85 * 255 * 3 = 65025).
void SumHighLowBytes(const uint8_t* bytes, int64_t count, uint32_t* high, uint32_t* low) {
  constexpr uint64_t kLowHalves = 0x00FF00FF00FF00FFull;
  constexpr int64_t kWordsPerFold = 84;  // and the last word of the tail
  auto fold = [](uint64_t lanes) {
    return static_cast<uint32_t>((lanes * 0x0001000100010001ull) >> 48);
  };
  int64_t j = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (count >= 8) {
      // The last count % 8 bytes are taken from the word that ends with them, shifted so
      // that they come first (its first byte, at a distance of a multiple of 8, a high
      // byte), into the lanes of the last group.
      const int64_t words = count / 8;
      const int64_t rest = count % 8;
      const uint8_t* at = bytes;
      int64_t done = 0;
      uint64_t highLanes = 0;
      uint64_t lowLanes = 0;
      auto add = [&](uint64_t word) {
        highLanes += word & kLowHalves;
        lowLanes += word >> 8 & kLowHalves;
      };
      auto wordAt = [](const uint8_t* from) {
        uint64_t word;
        std::memcpy(&word, from, 8);
        return word;
      };
      for (;;) {
        const int64_t group = std::min(words - done, kWordsPerFold);
        for (const uint8_t* const stop = at + 8 * group; at != stop; at += 8) add(wordAt(at));
        done += group;
        if (done == words) break;
        *high += fold(highLanes);
        *low += fold(lowLanes);
        highLanes = 0;
        lowLanes = 0;
      }
      if (rest > 0) add(wordAt(bytes + count - 8) >> 8 * (8 - rest));
      *high += fold(highLanes);
      *low += fold(lowLanes);
      return;
    }
  }
  for (; j + 1 < count; j += 2) {
    *high += bytes[j];
    *low += bytes[j + 1];
  }
  if (j < count) *high += bytes[j];
}

}  // namespace

uint16_t RecordChecksum(const DecodingState& state, int64_t p, ChecksumSums* carried) {
  const DataBytes in(state);
  const int64_t from = state.RecordStart;
  // No word begins at or before P: the sum is 0.
  if (p < from) return 0;
  // The sum covers the bytes from RecordStart through P + 1. Sums carried over from an
  // earlier element 116 of the same record are extended by the bytes behind them only.
  const int64_t end = p + 2;
  ChecksumSums& sums = *carried;
  if (sums.Data != in.Data || sums.Start != from || sums.End > end) {
    sums = ChecksumSums{in.Data, from, from, 0, 0};
  }
  const int64_t pos = sums.End;
  const int64_t count = end - pos;
  // Bytes at an even distance from RecordStart are the high bytes of their words.
  const bool oddStart = ((pos - from) & 1) != 0;
  uint32_t* even = oddStart ? &sums.Low : &sums.High;
  uint32_t* odd = oddStart ? &sums.High : &sums.Low;
  if (in.Holds(pos, count)) {
    // A record that lies inside the data, as every record of a sound file does, is summed
    // straight from the buffer.
    SumHighLowBytes(in.Data + pos, count, even, odd);
  } else {
    for (int64_t j = 0; j < count; ++j) *((j & 1) ? odd : even) += ReadU8(in, pos + j);
  }
  sums.End = end;
  return static_cast<uint16_t>(sums.High * 256u + sums.Low);
}

namespace {

// Decodes the one element at `at`, whose identifier is `id`, and returns where the next one
// begins (at least at + 1). The chain below takes the data once per record and has this
// inlined into its loop, reading through InsideBytes when the element's farthest possible
// byte lies inside the data. REQUIRES: layout::IsElementId(id).
template <typename In>
inline int64_t DecodeElementIn(DecodingState& s, const In in, uint8_t id, int64_t at,
                               ChecksumSums* sums) {
  using namespace layout;
  DecodedRecord& r = s.CallRecord;
  int64_t length = kElementLengthRules.Rules[id].Fixed;  // one load, not a switch
  switch (id) {
    case kCalledNumber: {
      auto& slot = r.CalledNumber;
      slot.Id = id;
      slot.DigitCount = ReadU8(in, at + kDigitCountAt);
      DecodeDigits(in, at + kDigitsAt, slot.DigitCount, &slot.Digits);
      length = kDigitsAt + layout::DigitBytes(slot.DigitCount);
      break;
    }
    case kNumber101: {
      auto& slot = r.Number101;
      slot.Id = id;
      slot.Flag = ReadU8(in, at + k101FlagAt) & 1;
      slot.DigitCount = ReadU8(in, at + k101DigitCountAt);
      DecodeDigits(in, at + k101DigitsAt, slot.DigitCount, &slot.Digits);
      length = k101DigitsAt + layout::DigitBytes(slot.DigitCount);
      break;
    }
    case kStartTime:
      DecodeDateTime(in, &r.StartTime, at);
      break;
    case kEndTime:
      DecodeDateTime(in, &r.EndTime, at);
      break;
    case kElement104:
      r.Element104.Id = id;
      r.Element104.Value = ReadU24Be(in, at + k104ValueAt);
      break;
    case kElement105:
      DecodeTwoBytes(in, &r.Element105, at);
      break;
    case kElement106:
      DecodeOneByte(in, &r.Element106, at);
      break;
    case kElement107:
      DecodeOneByte(in, &r.Element107, at);
      break;
    case kElement108:
      DecodeTwoBytes(in, &r.Element108, at);
      break;
    case kNumber109: {
      auto& slot = r.Number109;
      slot.Id = id;
      slot.DigitCount = ReadU8(in, at + kDigitCountAt);
      DecodeDigits(in, at + kDigitsAt, slot.DigitCount, &slot.Digits);
      length = kDigitsAt + layout::DigitBytes(slot.DigitCount);
      break;
    }
    case kElement110:
      DecodeOneByte(in, &r.Element110, at);
      break;
    case kElement111:
      DecodeOneByte(in, &r.Element111, at);
      break;
    case kFailureCause: {
      auto& slot = r.FailureCause;
      slot.Id = id;
      slot.CauseIndex = ReadU8(in, at + kCauseAt);
      // Indexes beyond the table have no text. The texts are copied whole from a table of
      // slot texts (two wide moves) rather than character by character.
      slot.CauseText = kCauseTexts[slot.CauseIndex < kFailureCauseCount ? slot.CauseIndex
                                                                        : kFailureCauseCount];
      break;
    }
    case kElement113:
      DecodeNineBytes(in, &r.Element113, at);
      break;
    case kElement114:
      DecodeNineBytes(in, &r.Element114, at);
      break;
    case kCallDuration:
      r.CallDuration.Id = id;
      r.CallDuration.Value = ReadU32Be(in, at + kDurationAt);
      break;
    case kChecksum: {
      auto& slot = r.Checksum;
      slot.SumStatus = '0';
      slot.Id = id;
      slot.Byte1 = ReadU8(in, at + kByte1At);
      slot.StoredSum = ReadU16Be(in, at + kStoredSumAt);
      if (RecordChecksum(s, at, sums) != slot.StoredSum) slot.SumStatus = '1';
      break;
    }
    case kElement117:
      r.Element117.Id = id;
      r.Element117.Byte1 = ReadU8(in, at + kByte1At);
      r.Element117.Value2 = ReadU32Be(in, at + k117Value2At);
      r.Element117.Value6 = ReadU32Be(in, at + k117Value6At);
      break;
    case kElement118:
      r.Element118.Id = id;
      r.Element118.Length = ReadU8(in, at + k118LengthAt);
      // A length of 0 would leave ReadPos on this element for ever: step one byte instead.
      length = std::max<int>(r.Element118.Length, 1);
      break;
    case kNumber119: {
      auto& slot = r.Number119;
      slot.Id = id;
      slot.Length = ReadU8(in, at + k119LengthAt);
      slot.DigitCount = ReadU8(in, at + k119DigitCountAt);
      DecodeDigits(in, at + k119DigitsAt, slot.DigitCount, &slot.Digits);
      // The element's own length byte, not its digits, says where the next element begins.
      length = std::max<int>(slot.Length, 1);
      break;
    }
    case kElement120:
      r.Element120.Id = id;
      break;
    case kElement121:
      r.Element121.Id = id;
      r.Element121.Word2 = ReadU16Be(in, at + k121Word2At);
      break;
    case kElement122:
      r.Element122.Id = id;
      break;
    case kElement123:
      r.Element123.Id = id;
      break;
    case kServiceRecord210: {
      auto& slot = r.ServiceRecord210;
      slot.Id = id;
      DecodeServiceDateTime(&slot.Text1, in, at + kServiceFirstAt);
      DecodeServiceDateTime(&slot.Text2, in, at + kServiceSecondAt);
      slot.Byte15 = ReadU8(in, at + kServiceValueAt);
      break;
    }
    case kServiceRecord211: {
      auto& slot = r.ServiceRecord211;
      slot.Id = id;
      DecodeServiceDateTime(&slot.Text1, in, at + kServiceFirstAt);
      DecodeServiceDateTime(&slot.Text2, in, at + kServiceSecondAt);
      slot.Value15 = ReadU32Be(in, at + kServiceValueAt);
      break;
    }
    case kServiceRecord212:
      r.ServiceRecord212.Id = id;
      DecodeServiceDateTime(&r.ServiceRecord212.Text1, in, at + kServiceFirstAt);
      break;
    default:
      length = 1;  // not reached: the dispatch calls this for identifiers only
      break;
  }
  return at + length;
}

// The bytes from an element's identifier through the farthest byte its decoder can read: a
// digit string of 255 digits behind 119's three bytes is the farthest (every other kind
// reads less).
constexpr int64_t kMaxElementReach = layout::k119DigitsAt + layout::DigitBytes(255);
static_assert(kMaxElementReach >= layout::kServiceValueAt + 4);

}  // namespace

std::string UnknownElementMessage(int64_t recordStart, int64_t readPos, uint8_t id) {
  return "Ошибка!\rНачало записи: " + std::to_string(recordStart) + "\rПозиция сл. поля: " +
         std::to_string(readPos) + "\rЭлемент: " + std::to_string(id);
}

bool DecodeElements(DecodingState& state, Ui& ui) {
  const DataBytes in(state);
  ChecksumSums sums;
  int untilEvents = kElementsPerEventCall;
  // The position in a register: kept in the run state, it would be fetched again after every
  // text the decoders store into CallRecord. The run state has it whenever the window may
  // look (events, the box) and at the end.
  int64_t pos = state.ReadPos;
  for (;;) {
    const uint8_t id = ReadU8(in, pos);
    if (layout::IsElementId(id)) {
      if (--untilEvents == 0) {
        state.ReadPos = static_cast<int32_t>(pos);
        ui.ProcessPendingEvents();
        untilEvents = kElementsPerEventCall;
      }
      if (in.Holds(pos, kMaxElementReach)) {
        pos = DecodeElementIn(state, InsideBytes{in.Data}, id, pos, &sums);
      } else {
        pos = DecodeElementIn(state, in, id, pos, &sums);
      }
      continue;
    }
    state.ReadPos = static_cast<int32_t>(pos);
    if (id != layout::kRecordType && pos < state.DataSize) {
      ui.ShowMessage(UnknownElementMessage(state.RecordStart, pos, id));
      return true;
    }
    return false;
  }
}

}  // namespace tarvik
