#include "decode/elements.h"

#include <algorithm>

#include "decode/bytes.h"
#include "decode/digits.h"
#include "decode/layout.h"
#include "decode/run_state.h"
#include "decode/statistics.h"
#include "platform/ui.h"

namespace tarvik {

const std::string_view kFailureCauseTable[16] = {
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

// The text rules write straight into the slots' fixed texts.
template <size_t N>
void AppendTwoDigit(Text<N>* out, uint8_t b) {
  // The decimal text cut to its first two characters; one character gets a "0" in front.
  unsigned v = b >= 100 ? b / 10u : b;
  out->Append(static_cast<char>('0' + v / 10));
  out->Append(static_cast<char>('0' + v % 10));
}

template <size_t N>
void AppendYear(Text<N>* out, uint8_t b) {
  unsigned y = 2000u + b;
  out->Append(static_cast<char>('0' + y / 1000));
  out->Append(static_cast<char>('0' + y / 100 % 10));
  out->Append(static_cast<char>('0' + y / 10 % 10));
  out->Append(static_cast<char>('0' + y % 10));
}

template <size_t N>
void AppendFraction(Text<N>* out, uint8_t b) {
  // b * 100 cut to its first three characters: 0 -> "0", 1-9 -> "b00", 10-99 -> "b0",
  // 100-255 -> "b".
  if (b == 0) {
    out->Append('0');
    return;
  }
  unsigned v = b < 10 ? b * 100u : b < 100 ? b * 10u : b;
  out->Append(static_cast<char>('0' + v / 100));
  out->Append(static_cast<char>('0' + v / 10 % 10));
  out->Append(static_cast<char>('0' + v % 10));
}

template <size_t N>
void AppendServiceDateTime(Text<N>* out, const RunState& s, int64_t at) {
  out->Clear();
  AppendTwoDigit(out, ReadU8(s, at + 2));
  out->Append('.');
  AppendTwoDigit(out, ReadU8(s, at + 1));
  out->Append('.');
  AppendYear(out, ReadU8(s, at));
  out->Append(' ');
  AppendTwoDigit(out, ReadU8(s, at + 3));
  out->Append(':');
  AppendTwoDigit(out, ReadU8(s, at + 4));
  out->Append(':');
  AppendTwoDigit(out, ReadU8(s, at + 5));
}

void DecodeDateTime(RunState& s, DateTimeSlot* slot, int64_t at) {
  using namespace layout;
  slot->Id = ReadU8(s, at);
  slot->DateText.Clear();
  AppendYear(&slot->DateText, ReadU8(s, at + kTimeYear));
  slot->DateText.Append('-');
  AppendTwoDigit(&slot->DateText, ReadU8(s, at + kTimeMonth));
  slot->DateText.Append('-');
  AppendTwoDigit(&slot->DateText, ReadU8(s, at + kTimeDay));
  slot->TimeText.Clear();
  AppendTwoDigit(&slot->TimeText, ReadU8(s, at + kTimeHour));
  slot->TimeText.Append(':');
  AppendTwoDigit(&slot->TimeText, ReadU8(s, at + kTimeMinute));
  slot->TimeText.Append(':');
  AppendTwoDigit(&slot->TimeText, ReadU8(s, at + kTimeSecond));
  slot->TimeText.Append('.');
  AppendFraction(&slot->TimeText, ReadU8(s, at + kTimeFraction));
  slot->Flag = ReadU8(s, at + kTimeFlag) & 1;
}

void DecodeNineBytes(const RunState& s, NineByteSlot* slot, int64_t at) {
  using namespace layout;
  slot->Id = ReadU8(s, at);
  slot->Word1 = ReadU16Be(s, at + kWord1At);
  slot->Word3 = ReadU16Be(s, at + kWord3At);
  slot->Byte5 = ReadU8(s, at + kByte5At);
  slot->Word6 = ReadU16Be(s, at + kWord6At);
  slot->Byte8 = ReadU8(s, at + kByte8At);
}

void DecodeOneByte(const RunState& s, OneByteSlot* slot, int64_t at) {
  slot->Id = ReadU8(s, at);
  slot->Byte1 = ReadU8(s, at + layout::kByte1At);
}

void DecodeTwoBytes(const RunState& s, TwoByteSlot* slot, int64_t at) {
  slot->Id = ReadU8(s, at);
  slot->Byte1 = ReadU8(s, at + layout::kByte1At);
  slot->Byte2 = ReadU8(s, at + layout::kByte2At);
}

}  // namespace

std::string TwoDigitText(uint8_t b) {
  Text<2> t;
  AppendTwoDigit(&t, b);
  return std::string(t.View());
}

std::string YearText(uint8_t b) {
  Text<4> t;
  AppendYear(&t, b);
  return std::string(t.View());
}

std::string FractionText(uint8_t b) {
  Text<3> t;
  AppendFraction(&t, b);
  return std::string(t.View());
}

std::string ServiceDateTimeText(const RunState& state, int64_t at) {
  Text<20> t;
  AppendServiceDateTime(&t, state, at);
  return std::string(t.View());
}

uint16_t RecordChecksum(const RunState& state, int64_t p) {
  uint32_t sum = 0;
  int64_t i = state.RecordStart;
  while (i <= p) {
    sum += ReadU8(state, i) * 256u;
    sum += ReadU8(state, i + 1);
    i += 2;
    if (i == p + 1) sum += ReadU8(state, i) * 256u;
  }
  return static_cast<uint16_t>(sum);
}

void DecodeElement(RunState& s, uint8_t id) {
  using namespace layout;
  DecodedRecord& r = s.CallRecord;
  const int64_t at = s.ReadPos;
  int64_t length = FixedLength(id);
  switch (id) {
    case kCalledNumber: {
      auto& slot = r.CalledNumber;
      slot.Id = id;
      slot.DigitCount = ReadU8(s, at + kDigitCountAt);
      DecodeDigits(s, at + kDigitsAt, slot.DigitCount, &slot.Digits);
      length = kDigitsAt + DigitBytes(slot.DigitCount);
      break;
    }
    case kNumber101: {
      auto& slot = r.Number101;
      slot.Id = id;
      slot.Flag = ReadU8(s, at + k101FlagAt) & 1;
      slot.DigitCount = ReadU8(s, at + k101DigitCountAt);
      DecodeDigits(s, at + k101DigitsAt, slot.DigitCount, &slot.Digits);
      length = k101DigitsAt + DigitBytes(slot.DigitCount);
      break;
    }
    case kStartTime:
      DecodeDateTime(s, &r.StartTime, at);
      break;
    case kEndTime:
      DecodeDateTime(s, &r.EndTime, at);
      break;
    case kElement104:
      r.Element104.Id = id;
      r.Element104.Value = ReadU24Be(s, at + k104ValueAt);
      break;
    case kElement105:
      DecodeTwoBytes(s, &r.Element105, at);
      break;
    case kElement106:
      DecodeOneByte(s, &r.Element106, at);
      break;
    case kElement107:
      DecodeOneByte(s, &r.Element107, at);
      break;
    case kElement108:
      DecodeTwoBytes(s, &r.Element108, at);
      break;
    case kNumber109: {
      auto& slot = r.Number109;
      slot.Id = id;
      slot.DigitCount = ReadU8(s, at + kDigitCountAt);
      DecodeDigits(s, at + kDigitsAt, slot.DigitCount, &slot.Digits);
      length = kDigitsAt + DigitBytes(slot.DigitCount);
      break;
    }
    case kElement110:
      DecodeOneByte(s, &r.Element110, at);
      break;
    case kElement111:
      DecodeOneByte(s, &r.Element111, at);
      break;
    case kFailureCause: {
      auto& slot = r.FailureCause;
      slot.Id = id;
      slot.CauseIndex = ReadU8(s, at + kCauseAt);
      // Indexes beyond the table have no text.
      if (slot.CauseIndex < kFailureCauseCount) {
        slot.CauseText.Assign(kFailureCauseTable[slot.CauseIndex]);
      } else {
        slot.CauseText.Clear();
      }
      break;
    }
    case kElement113:
      DecodeNineBytes(s, &r.Element113, at);
      break;
    case kElement114:
      DecodeNineBytes(s, &r.Element114, at);
      break;
    case kCallDuration:
      r.CallDuration.Id = id;
      r.CallDuration.Value = ReadU32Be(s, at + kDurationAt);
      break;
    case kChecksum: {
      auto& slot = r.Checksum;
      slot.SumStatus = '0';
      slot.Id = id;
      slot.Byte1 = ReadU8(s, at + kByte1At);
      slot.StoredSum = ReadU16Be(s, at + kStoredSumAt);
      if (RecordChecksum(s, at) != slot.StoredSum) slot.SumStatus = '1';
      break;
    }
    case kElement117:
      r.Element117.Id = id;
      r.Element117.Byte1 = ReadU8(s, at + kByte1At);
      r.Element117.Value2 = ReadU32Be(s, at + k117Value2At);
      r.Element117.Value6 = ReadU32Be(s, at + k117Value6At);
      break;
    case kElement118:
      r.Element118.Id = id;
      r.Element118.Length = ReadU8(s, at + k118LengthAt);
      // A length of 0 would leave ReadPos on this element for ever: step one byte instead.
      length = std::max<int>(r.Element118.Length, 1);
      break;
    case kNumber119: {
      auto& slot = r.Number119;
      slot.Id = id;
      slot.Length = ReadU8(s, at + k119LengthAt);
      slot.DigitCount = ReadU8(s, at + k119DigitCountAt);
      DecodeDigits(s, at + k119DigitsAt, slot.DigitCount, &slot.Digits);
      // The element's own length byte, not its digits, says where the next element begins.
      length = std::max<int>(slot.Length, 1);
      break;
    }
    case kElement120:
      r.Element120.Id = id;
      break;
    case kElement121:
      r.Element121.Id = id;
      r.Element121.Word2 = ReadU16Be(s, at + k121Word2At);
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
      AppendServiceDateTime(&slot.Text1, s, at + kServiceFirstAt);
      AppendServiceDateTime(&slot.Text2, s, at + kServiceSecondAt);
      slot.Byte15 = ReadU8(s, at + kServiceValueAt);
      break;
    }
    case kServiceRecord211: {
      auto& slot = r.ServiceRecord211;
      slot.Id = id;
      AppendServiceDateTime(&slot.Text1, s, at + kServiceFirstAt);
      AppendServiceDateTime(&slot.Text2, s, at + kServiceSecondAt);
      slot.Value15 = ReadU32Be(s, at + kServiceValueAt);
      break;
    }
    case kServiceRecord212:
      r.ServiceRecord212.Id = id;
      AppendServiceDateTime(&r.ServiceRecord212.Text1, s, at + kServiceFirstAt);
      break;
    default:
      length = 1;  // not reached: the dispatch calls this for identifiers only
      break;
  }
  s.ReadPos = static_cast<int32_t>(at + length);
}

std::string UnknownElementMessage(int64_t recordStart, int64_t readPos, uint8_t id) {
  return "Ошибка!\rНачало записи: " + std::to_string(recordStart) + "\rПозиция сл. поля: " +
         std::to_string(readPos) + "\rЭлемент: " + std::to_string(id);
}

void DecodeElements(RunState& state, Ui& ui) {
  for (;;) {
    ui.ProcessPendingEvents();
    const uint8_t id = ReadU8(state, state.ReadPos);
    if (layout::IsElementId(id)) {
      DecodeElement(state, id);
      continue;
    }
    if (id != layout::kRecordType && state.ReadPos < state.DataSize) {
      if (state.Statistics) {
        state.Statistics->UnknownElements.push_back({state.RecordStart, state.ReadPos, id});
      }
      ui.ShowMessage(UnknownElementMessage(state.RecordStart, state.ReadPos, id));
    }
    return;
  }
}

}  // namespace tarvik
