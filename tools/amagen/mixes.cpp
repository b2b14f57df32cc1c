// The record mixes: what a day of an exchange looks like, the heaviest records the format
// allows, and a file that holds every element kind.
#include <algorithm>
#include <cassert>

#include "amagen/amagen.h"
#include "decode/layout.h"

namespace amagen {

namespace layout = tarvik::layout;

namespace {

// Every identifier the decoder knows, in table order.
constexpr uint8_t kAllKinds[] = {
    100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
    114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 210, 211, 212,
};
constexpr int kKindCount = static_cast<int>(std::size(kAllKinds));

Digits DecimalDigits(Rng& rng, int count) {
  Digits d;
  for (int i = 0; i < count; ++i) d.Nibbles.push_back(static_cast<uint8_t>(rng.Below(10)));
  d.Pad = 0x0F;
  return d;
}

// Any nibbles: digits, "*", "#" and the four that stand for no character.
Digits AnyDigits(Rng& rng, int count) {
  Digits d;
  for (int i = 0; i < count; ++i) d.Nibbles.push_back(static_cast<uint8_t>(rng.Below(16)));
  d.Pad = static_cast<uint8_t>(rng.Below(16));
  return d;
}

std::vector<uint8_t> AnyBytes(Rng& rng, int count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  for (uint8_t& b : bytes) b = rng.Byte();
  return bytes;
}

// Size of the element before its fields, for the background: fixed kinds have their length,
// 118 and 119 get theirs here.
int BackgroundSize(const Element& e) {
  if (e.Id == layout::kElement118 || e.Id == layout::kNumber119) return e.Length;
  return layout::FixedLength(e.Id);
}

// How long the digit strings and the self-sized elements of AnyElement are.
enum class Size {
  kShort,  // 0 to 48 digits, 118 of 2 to 24 bytes
  kLong,   // 30 to 90 digits (beyond the text capacities), 118 of 20 to 80 bytes
  kHuge,   // up to the 255 digits and the 255 bytes that a count or length byte allows
};

// An element of kind `id` with any values the format can carry.
Element AnyElement(Rng& rng, uint8_t id, Size size) {
  const bool longDigits = size != Size::kShort;
  Element e;
  e.Id = id;
  auto digitCount = [&]() {
    if (size == Size::kHuge) return rng.Between(200, 255);
    return longDigits ? rng.Between(30, 90) : rng.Between(0, 48);
  };
  switch (id) {
    case layout::kCalledNumber:
    case layout::kNumber101:
    case layout::kNumber109:
      e.Number = AnyDigits(rng, digitCount());
      break;
    case layout::kNumber119: {
      e.Number = AnyDigits(rng, digitCount());
      int least = layout::k119DigitsAt + static_cast<int>((e.Number.Nibbles.size() + 1) / 2);
      e.Length = static_cast<uint8_t>(std::min(255, least + rng.Between(0, 12)));
      break;
    }
    case layout::kElement118:
      e.Length = static_cast<uint8_t>(size == Size::kHuge ? rng.Between(200, 255)
                                      : longDigits        ? rng.Between(20, 80)
                                                          : rng.Between(2, 24));
      break;
    default:
      break;
  }
  e.FlagByte = rng.Byte();
  for (uint8_t& b : e.Time) b = rng.Byte();
  for (uint8_t& b : e.Time2) b = rng.Byte();
  e.Value = static_cast<uint32_t>(rng.Next());
  if (id == layout::kElement104) e.Value &= 0xFFFFFF;
  if (id == layout::kServiceRecord210) e.Value &= 0xFF;
  e.Value6 = static_cast<uint32_t>(rng.Next());
  e.Byte1 = rng.OneIn(3) ? static_cast<uint8_t>(rng.Below(16)) : rng.Byte();
  e.Byte2 = rng.Byte();
  e.Word1 = static_cast<uint16_t>(rng.Next());
  e.Word3 = static_cast<uint16_t>(rng.Next());
  e.Byte5 = rng.Byte();
  e.Word6 = static_cast<uint16_t>(rng.Next());
  e.Byte8 = rng.Byte();
  e.Word2 = static_cast<uint16_t>(rng.Next());
  if (id == layout::kChecksum && rng.OneIn(2)) {
    e.SumError = static_cast<uint16_t>(rng.Between(1, 0xFFFF));
  }
  e.Background = AnyBytes(rng, BackgroundSize(e));
  return e;
}

RecordHead AnyHead(Rng& rng, bool longDigits) {
  RecordHead h;
  h.RecordIndex = static_cast<uint32_t>(rng.Next());
  h.CallId = static_cast<uint32_t>(rng.Next());
  h.Flags11 = rng.Byte();
  h.Flags12 = rng.Byte();
  h.Flags13 = rng.Byte();
  h.Byte14 = rng.Byte();
  h.AreaCodeLength = static_cast<uint8_t>(longDigits ? 7 : rng.Below(8));
  h.NumberLength = static_cast<uint8_t>(longDigits ? rng.Between(24, 31) : rng.Below(32));
  h.CallingNumber = AnyDigits(rng, h.AreaCodeLength + h.NumberLength);
  return h;
}

// Seconds of the day as hour, minute, second.
void PutClock(int seconds, uint8_t* hms) {
  hms[0] = static_cast<uint8_t>(seconds / 3600);
  hms[1] = static_cast<uint8_t>(seconds / 60 % 60);
  hms[2] = static_cast<uint8_t>(seconds % 60);
}

Record RealisticRecord(Rng& rng, const Options& o, uint32_t index, uint32_t callId) {
  Record r;
  RecordHead& h = r.Head;
  h.RecordIndex = index;
  h.CallId = callId;
  if (rng.OneIn(20)) h.Flags11 = static_cast<uint8_t>(1u << rng.Below(8));
  if (rng.OneIn(4)) h.Flags12 = static_cast<uint8_t>(rng.Below(64));
  h.Flags13 = static_cast<uint8_t>(rng.Below(4));
  h.Byte14 = static_cast<uint8_t>(rng.Below(4) << 4);
  h.AreaCodeLength = 3;
  h.NumberLength = 5;
  h.CallingNumber = DecimalDigits(rng, 8);

  auto add = [&](uint8_t id) -> Element& {
    Element& e = r.Elements.emplace_back();
    e.Id = id;
    e.Background.assign(static_cast<size_t>(layout::FixedLength(id)), 0);
    return e;
  };
  add(layout::kCalledNumber).Number = DecimalDigits(rng, rng.OneIn(3) ? 7 : 10);

  const int start = rng.Between(0, 86400 - 3601);
  const int duration = rng.OneIn(5) ? 0 : rng.Between(1, 3600);
  auto time = [&](uint8_t id, int seconds) {
    Element& e = add(id);
    e.Time[0] = static_cast<uint8_t>(o.Year - layout::kYearBase);
    e.Time[1] = static_cast<uint8_t>(o.Month);
    e.Time[2] = static_cast<uint8_t>(o.Day);
    PutClock(seconds, &e.Time[3]);
    e.Time[6] = static_cast<uint8_t>(rng.Below(10));
    e.FlagByte = rng.OneIn(10) ? 1 : 0;
  };
  time(layout::kStartTime, start);
  time(layout::kEndTime, start + duration);

  Element& cause = add(layout::kFailureCause);
  cause.Byte1 = static_cast<uint8_t>(duration > 0 ? 0 : rng.Below(8));

  Element& route = add(layout::kElement113);
  route.Word1 = static_cast<uint16_t>(rng.Below(1000));
  route.Word3 = static_cast<uint16_t>(rng.Below(64));
  route.Byte5 = static_cast<uint8_t>(rng.Below(8));
  route.Word6 = static_cast<uint16_t>(rng.Below(1000));
  route.Byte8 = static_cast<uint8_t>(rng.Below(64));

  add(layout::kCallDuration).Value = static_cast<uint32_t>(duration);

  Element& sum = add(layout::kChecksum);
  if (rng.OneIn(50)) sum.SumError = static_cast<uint16_t>(rng.Between(1, 0xFFFF));

  add(layout::kElement121).Word2 = static_cast<uint16_t>(rng.Below(100));
  return r;
}

Record WorstRecord(Rng& rng) {
  Record r;
  r.Head = AnyHead(rng, true);
  std::vector<uint8_t> kinds(std::begin(kAllKinds), std::end(kAllKinds));
  for (size_t i = kinds.size(); i > 1; --i) {
    std::swap(kinds[i - 1], kinds[rng.Below(static_cast<uint32_t>(i))]);
  }
  for (uint8_t id : kinds) {
    r.Elements.push_back(AnyElement(rng, id, rng.OneIn(4) ? Size::kHuge : Size::kLong));
  }
  return r;
}

// Record `i` of `count`: the kinds whose place in the table is i modulo the smaller of
// count and the number of kinds (so a file of one record holds them all), some kinds at
// random, some repeated, in random order.
Record EveryRecord(Rng& rng, int i, int count) {
  Record r;
  r.Head = AnyHead(rng, false);
  std::vector<uint8_t> kinds;
  const int period = std::min(count, kKindCount);
  for (int k = 0; k < kKindCount; ++k) {
    if (i < period && k % period == i) kinds.push_back(kAllKinds[k]);
  }
  if (!rng.OneIn(8)) {
    for (int extra = rng.Between(0, 8); extra > 0; --extra) {
      kinds.push_back(kAllKinds[rng.Below(kKindCount)]);
    }
    if (!kinds.empty() && rng.OneIn(3))
      kinds.push_back(kinds[rng.Below(static_cast<uint32_t>(kinds.size()))]);
  }
  for (size_t k = kinds.size(); k > 1; --k) {
    std::swap(kinds[k - 1], kinds[rng.Below(static_cast<uint32_t>(k))]);
  }
  for (uint8_t id : kinds) {
    r.Elements.push_back(AnyElement(rng, id, rng.OneIn(6) ? Size::kLong : Size::kShort));
  }
  return r;
}

}  // namespace

std::vector<Record> GenerateRecords(const Options& o) {
  Rng rng(o.Seed);
  std::vector<Record> records;
  records.reserve(static_cast<size_t>(std::max(o.Records, 0)));
  uint32_t callId = static_cast<uint32_t>(rng.Below(1000000)) * 16;
  for (int i = 0; i < o.Records; ++i) {
    const uint32_t index = o.FirstIndex + static_cast<uint32_t>(i);
    callId += static_cast<uint32_t>(rng.Between(1, 7));
    Record r;
    switch (o.Mix) {
      case MixKind::kRealistic:
        r = RealisticRecord(rng, o, index, callId);
        break;
      case MixKind::kWorst:
        r = WorstRecord(rng);
        break;
      case MixKind::kEvery:
        r = EveryRecord(rng, i, o.Records);
        break;
    }
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace amagen
