#include "decode/record.h"

#include <cstring>

#include "decode/decoding_state.h"

namespace tarvik {

void ClearBlankRecord(DecodingState& state) {
  state.BlankRecord = DecodedRecord{};
  state.BlankRecord.Checksum.SumStatus = '0';
}

void ResetCallRecord(DecodingState& state) {
  // Once per record. Copied in pieces of 128 bytes: compilers turn one copy of the whole
  // record into a string-move instruction whose start-up costs more than the copy itself.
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
