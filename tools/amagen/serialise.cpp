// Serialising records to the bytes of an AMA file, and damaging those bytes.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>

#include "amagen/amagen.h"
#include "decode/layout.h"

namespace amagen {

namespace layout = tarvik::layout;

uint64_t Rng::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t Rng::Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }

int Rng::Between(int lo, int hi) {
  return lo + static_cast<int>(Below(static_cast<uint32_t>(hi - lo + 1)));
}

uint16_t WordSum(const uint8_t* bytes, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < size; i += 2) {
    uint32_t low = i + 1 < size ? bytes[i + 1] : 0;
    sum += static_cast<uint32_t>(bytes[i]) << 8 | low;
  }
  return static_cast<uint16_t>(sum);
}

namespace {

int DigitByteCount(size_t digits) { return static_cast<int>((digits + 1) / 2); }

// The size of an element in bytes, identifier included.
int ElementSize(const Element& e) {
  switch (e.Id) {
    case layout::kCalledNumber:
    case layout::kNumber109:
      return layout::kDigitsAt + DigitByteCount(e.Number.Nibbles.size());
    case layout::kNumber101:
      return layout::k101DigitsAt + DigitByteCount(e.Number.Nibbles.size());
    case layout::kElement118:
    case layout::kNumber119:
      return e.Length;
    default:
      return layout::FixedLength(e.Id);
  }
}

// Writes into bytes [at, at + size) of `out`, which exist already.
class Writer {
 public:
  Writer(std::vector<uint8_t>* out, size_t at) : out_(*out), at_(at) {}
  void U8(int offset, uint32_t v) { out_[at_ + offset] = static_cast<uint8_t>(v); }
  void U16(int offset, uint32_t v) {
    U8(offset, v >> 8);
    U8(offset + 1, v);
  }
  void U24(int offset, uint32_t v) {
    U8(offset, v >> 16);
    U16(offset + 1, v);
  }
  void U32(int offset, uint32_t v) {
    U8(offset, v >> 24);
    U24(offset + 1, v);
  }
  void Bytes(int offset, const uint8_t* bytes, size_t size) {
    std::memcpy(out_.data() + at_ + offset, bytes, size);
  }
  // Two digits to a byte, high nibble first; an odd count ends with the pad nibble.
  void DigitBytes(int offset, const Digits& digits) {
    const std::vector<uint8_t>& n = digits.Nibbles;
    for (size_t i = 0; i < n.size(); i += 2) {
      uint8_t low = i + 1 < n.size() ? n[i + 1] : digits.Pad;
      U8(offset + static_cast<int>(i / 2), (n[i] & 0x0F) << 4 | (low & 0x0F));
    }
  }

 private:
  std::vector<uint8_t>& out_;
  size_t at_;
};

void WriteElementFields(const Element& e, Writer& w) {
  switch (e.Id) {
    case layout::kCalledNumber:
    case layout::kNumber109:
      w.U8(layout::kDigitCountAt, static_cast<uint32_t>(e.Number.Nibbles.size()));
      w.DigitBytes(layout::kDigitsAt, e.Number);
      break;
    case layout::kNumber101:
      w.U8(layout::k101FlagAt, e.FlagByte);
      w.U8(layout::k101DigitCountAt, static_cast<uint32_t>(e.Number.Nibbles.size()));
      w.DigitBytes(layout::k101DigitsAt, e.Number);
      break;
    case layout::kNumber119:
      w.U8(layout::k119LengthAt, e.Length);
      w.U8(layout::k119DigitCountAt, static_cast<uint32_t>(e.Number.Nibbles.size()));
      w.DigitBytes(layout::k119DigitsAt, e.Number);
      break;
    case layout::kStartTime:
    case layout::kEndTime:
      w.U8(layout::kTimeYear, e.Time[0]);
      w.U8(layout::kTimeMonth, e.Time[1]);
      w.U8(layout::kTimeDay, e.Time[2]);
      w.U8(layout::kTimeHour, e.Time[3]);
      w.U8(layout::kTimeMinute, e.Time[4]);
      w.U8(layout::kTimeSecond, e.Time[5]);
      w.U8(layout::kTimeFraction, e.Time[6]);
      w.U8(layout::kTimeFlag, e.FlagByte);
      break;
    case layout::kElement104:
      w.U24(layout::k104ValueAt, e.Value);
      break;
    case layout::kElement105:
    case layout::kElement108:
      w.U8(layout::kByte1At, e.Byte1);
      w.U8(layout::kByte2At, e.Byte2);
      break;
    case layout::kElement106:
    case layout::kElement107:
    case layout::kElement110:
    case layout::kElement111:
      w.U8(layout::kByte1At, e.Byte1);
      break;
    case layout::kFailureCause:
      w.U8(layout::kCauseAt, e.Byte1);
      break;
    case layout::kElement113:
    case layout::kElement114:
      w.U16(layout::kWord1At, e.Word1);
      w.U16(layout::kWord3At, e.Word3);
      w.U8(layout::kByte5At, e.Byte5);
      w.U16(layout::kWord6At, e.Word6);
      w.U8(layout::kByte8At, e.Byte8);
      break;
    case layout::kCallDuration:
      w.U32(layout::kDurationAt, e.Value);
      break;
    case layout::kChecksum:
      w.U8(layout::kByte1At, e.Byte1);  // the stored sum is written by AppendRecord
      break;
    case layout::kElement117:
      w.U8(layout::kByte1At, e.Byte1);
      w.U32(layout::k117Value2At, e.Value);
      w.U32(layout::k117Value6At, e.Value6);
      break;
    case layout::kElement118:
      w.U8(layout::k118LengthAt, e.Length);
      break;
    case layout::kElement121:
      w.U16(layout::k121Word2At, e.Word2);
      break;
    case layout::kServiceRecord210:
    case layout::kServiceRecord211:
    case layout::kServiceRecord212:
      w.Bytes(layout::kServiceFirstAt, e.Time.data(), layout::kServiceDateTimeSize);
      if (e.Id == layout::kServiceRecord212) break;
      w.Bytes(layout::kServiceSecondAt, e.Time2.data(), layout::kServiceDateTimeSize);
      if (e.Id == layout::kServiceRecord210) {
        w.U8(layout::kServiceValueAt, e.Value);
      } else {
        w.U32(layout::kServiceValueAt, e.Value);
      }
      break;
    default:  // 120, 122, 123: nothing but the identifier
      break;
  }
}

// Appends one record and notes where the decoder reads an identifier: behind the head's
// digits and behind every element.
void AppendRecordNoting(const Record& r, std::vector<uint8_t>* out,
                        std::vector<size_t>* idPositions) {
  const RecordHead& h = r.Head;
  assert(h.AreaCodeLength <= 7 && h.NumberLength <= 31);
  assert(h.CallingNumber.Nibbles.size() == size_t{h.AreaCodeLength} + h.NumberLength);
  const size_t start = out->size();
  const int digitBytes = DigitByteCount(h.CallingNumber.Nibbles.size());
  size_t size = layout::kHeadSize + digitBytes;
  for (const Element& e : r.Elements) size += ElementSize(e);

  out->resize(start + layout::kHeadSize + digitBytes, 0);
  Writer head(out, start);
  head.U8(layout::kHeadType, h.Type);
  head.U16(layout::kHeadLength, h.Length ? *h.Length : static_cast<uint32_t>(size));
  head.U32(layout::kHeadRecordIndex, h.RecordIndex);
  head.U32(layout::kHeadCallId, h.CallId);
  head.U8(layout::kHeadFlags11, h.Flags11);
  head.U8(layout::kHeadFlags12, h.Flags12);
  head.U8(layout::kHeadFlags13, h.Flags13);
  head.U8(layout::kHeadNibble14, h.Byte14);
  head.U8(layout::kHeadDigitLengths, h.AreaCodeLength << 5 | h.NumberLength);
  head.DigitBytes(layout::kHeadDigits, h.CallingNumber);
  if (idPositions) idPositions->push_back(out->size());

  for (const Element& e : r.Elements) {
    const size_t at = out->size();
    const int elementSize = ElementSize(e);
    assert(elementSize >= 1);
    out->resize(at + elementSize, 0);
    size_t background = std::min(e.Background.size(), static_cast<size_t>(elementSize));
    if (background) std::memcpy(out->data() + at, e.Background.data(), background);
    Writer w(out, at);
    w.U8(0, e.Id);
    WriteElementFields(e, w);
    if (e.Id == layout::kChecksum) {
      // The sum covers the record from its head through the byte behind the identifier.
      uint16_t sum = WordSum(out->data() + start, at + layout::kStoredSumAt - start);
      w.U16(layout::kStoredSumAt, static_cast<uint16_t>(sum + e.SumError));
    }
    if (idPositions) idPositions->push_back(out->size());
  }
}

// A byte that no element table entry holds, 0 and 200 excepted.
uint8_t UnknownId(Rng& rng) {
  for (;;) {
    uint8_t b = rng.Byte();
    if (b != 0 && b != layout::kRecordType && !layout::IsElementId(b)) return b;
  }
}

}  // namespace

void AppendRecord(const Record& record, std::vector<uint8_t>* out) {
  AppendRecordNoting(record, out, nullptr);
}

File MakeFile(std::vector<Record> records, DamageKind damage, uint64_t seed) {
  File file;
  file.Records = std::move(records);
  std::vector<size_t> idPositions;
  std::vector<size_t> starts;
  for (const Record& r : file.Records) {
    starts.push_back(file.Bytes.size());
    AppendRecordNoting(r, &file.Bytes, &idPositions);
  }
  // The damage has a stream of its own, so that the records stay the same with any damage.
  Rng rng(seed ^ 0xDA3A6E5EEDull);
  std::vector<uint8_t>& bytes = file.Bytes;
  auto insertAt = [&](size_t pos, std::vector<uint8_t> what) {
    bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(pos), what.begin(), what.end());
  };
  switch (damage) {
    case DamageKind::kNone:
      break;
    case DamageKind::kUnknownId:
      if (!idPositions.empty()) {
        insertAt(idPositions[rng.Below(static_cast<uint32_t>(idPositions.size()))],
                 {UnknownId(rng)});
      }
      break;
    case DamageKind::kZeroBytes:
      if (!idPositions.empty()) {
        insertAt(idPositions[rng.Below(static_cast<uint32_t>(idPositions.size()))],
                 std::vector<uint8_t>(static_cast<size_t>(rng.Between(1, 24)), 0));
      }
      break;
    case DamageKind::kCutRecord: {
      if (starts.empty()) break;
      // The file ends inside its last record...
      size_t last = starts.back();
      size_t lastSize = bytes.size() - last;
      if (lastSize > 1) bytes.resize(last + 1 + rng.Below(static_cast<uint32_t>(lastSize - 1)));
      // ...and a record before it loses its tail, the next head following at once.
      if (starts.size() >= 2) {
        size_t k = rng.Below(static_cast<uint32_t>(starts.size() - 1));
        size_t size = starts[k + 1] - starts[k];
        if (size > 1) {
          size_t cut = starts[k] + 1 + rng.Below(static_cast<uint32_t>(size - 1));
          bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(cut),
                      bytes.begin() + static_cast<ptrdiff_t>(starts[k + 1]));
        }
      }
      break;
    }
    case DamageKind::kShortTail: {
      std::vector<uint8_t> tail(static_cast<size_t>(rng.Between(1, layout::kHeadSize - 1)));
      for (uint8_t& b : tail) b = rng.Byte();
      tail[0] = layout::kRecordType;
      insertAt(bytes.size(), tail);
      break;
    }
  }
  return file;
}

File Generate(const Options& options) {
  return MakeFile(GenerateRecords(options), options.Damage, options.Seed);
}

std::vector<File> SplitIntoFiles(std::vector<Record> records, int parts, DamageKind damage,
                                 uint64_t seed) {
  std::vector<File> files;
  const size_t n = static_cast<size_t>(std::max(parts, 1));
  size_t taken = 0;
  for (size_t k = 0; k < n; ++k) {
    const size_t count = records.size() / n + (k < records.size() % n ? 1 : 0);
    std::vector<Record> chunk(std::make_move_iterator(records.begin() + taken),
                              std::make_move_iterator(records.begin() + taken + count));
    taken += count;
    files.push_back(MakeFile(std::move(chunk), damage, seed + k));
  }
  return files;
}

namespace {
constexpr std::string_view kMixNames[] = {"realistic", "worst", "every"};
constexpr std::string_view kDamageNames[] = {"none", "unknown-id", "zero-bytes", "cut-record",
                                             "short-tail"};
}  // namespace

std::optional<MixKind> ParseMix(std::string_view name) {
  for (size_t i = 0; i < std::size(kMixNames); ++i) {
    if (kMixNames[i] == name) return static_cast<MixKind>(i);
  }
  return std::nullopt;
}

std::optional<DamageKind> ParseDamage(std::string_view name) {
  for (size_t i = 0; i < std::size(kDamageNames); ++i) {
    if (kDamageNames[i] == name) return static_cast<DamageKind>(i);
  }
  return std::nullopt;
}

std::string_view MixName(MixKind mix) { return kMixNames[static_cast<int>(mix)]; }
std::string_view DamageName(DamageKind damage) { return kDamageNames[static_cast<int>(damage)]; }

}  // namespace amagen
