#include "decode/header.h"

#include <array>
#include <cstring>

#include "decode/bytes.h"
#include "decode/decoding_state.h"
#include "decode/digits.h"
#include "decode/layout.h"

namespace tarvik {
namespace {

// The eight flag bytes of every byte value, bit 0 first: one copy of eight bytes splits a
// flags byte of the head.
constexpr auto kFlagBytes = [] {
  std::array<std::array<uint8_t, 8>, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned k = 0; k < 8; ++k) table[b][k] = static_cast<uint8_t>((b >> k) & 1);
  }
  return table;
}();
static_assert(sizeof(RecordHeader::Flags11) == 8 && sizeof(RecordHeader::Flags12) == 8);

// The farthest a head reaches: 16 bytes and the digits of the longest area code (7) and
// number (31) its lengths byte can give.
constexpr int64_t kMaxHeadReach = layout::HeadBytes(0xFF);

template <typename In>
void DecodeHeadAt(DecodingState& state, const In in, int64_t at) {
  RecordHeader& h = state.CallRecord.Header;
  h.RecordType = ReadU8(in, at + layout::kHeadType);
  h.RecordLength = ReadU16Be(in, at + layout::kHeadLength);
  h.RecordIndex = ReadU32Be(in, at + layout::kHeadRecordIndex);
  h.CallId = ReadU32Be(in, at + layout::kHeadCallId);
  const uint8_t f11 = ReadU8(in, at + layout::kHeadFlags11);
  const uint8_t f12 = ReadU8(in, at + layout::kHeadFlags12);
  const uint8_t f13 = ReadU8(in, at + layout::kHeadFlags13);
  std::memcpy(h.Flags11, kFlagBytes[f11].data(), 8);
  std::memcpy(h.Flags12, kFlagBytes[f12].data(), 8);
  h.Flags13[0] = f13 & 1;
  h.Flags13[1] = (f13 >> 1) & 1;
  h.Nibble14 = ReadU8(in, at + layout::kHeadNibble14) >> 4;
  const uint8_t lengths = ReadU8(in, at + layout::kHeadDigitLengths);
  h.AreaCodeLength = static_cast<uint8_t>(layout::AreaCodeLength(lengths));
  h.NumberLength = static_cast<uint8_t>(layout::NumberLength(lengths));
  DecodeDigits(in, at + layout::kHeadDigits, h.AreaCodeLength + h.NumberLength, &h.CallingNumber);
  state.ReadPos = static_cast<int32_t>(at + layout::HeadBytes(lengths));
}

}  // namespace

void DecodeHeader(DecodingState& state) {
  state.RecordStart = state.ReadPos;
  const int64_t at = state.ReadPos;
  const DataBytes in(state);
  // A head wholly inside the data, as in every sound file, is read without a check per byte.
  if (in.Holds(at, kMaxHeadReach)) {
    DecodeHeadAt(state, InsideBytes{in.Data}, at);
  } else {
    DecodeHeadAt(state, in, at);
  }
}

}  // namespace tarvik
