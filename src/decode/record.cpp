#include "decode/record.h"

#include <cstring>
#include <type_traits>

#include "decode/decoding_state.h"

namespace tarvik {

void ClearBlankRecord(DecodingState& state) {
  state.BlankRecord = DecodedRecord{};
  state.BlankRecord.Checksum.SumStatus = '0';
}

// ResetCallRecord copies the record as bytes.
static_assert(std::is_trivially_copyable_v<DecodedRecord>);

void ResetCallRecord(DecodingState& state) {
  // Once per record. Copied in pieces of 128 bytes: GCC turns one copy of the whole record
  // (over 500 bytes) into a string-move instruction (rep movsq) whose start-up costs more than
  // the copy itself; the pieces become wide moves. With `CallRecord = BlankRecord` instead,
  // the realistic mix took 13 % longer in scripts/bench (20 alternating runs), the worst-case
  // mix 1.5 %.
  constexpr size_t kPiece = 128;
  auto* to = reinterpret_cast<unsigned char*>(&state.CallRecord);
  const auto* from = reinterpret_cast<const unsigned char*>(&state.BlankRecord);
  size_t done = 0;
  for (; done + kPiece <= sizeof(DecodedRecord); done += kPiece) {
    std::memcpy(to + done, from + done, kPiece);
  }
  std::memcpy(to + done, from + done, sizeof(DecodedRecord) - done);
}

}  // namespace tarvik
