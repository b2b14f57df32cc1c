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

void ClearElements(DecodedRecord& r) {
  r.CalledNumber.Id = 0;
  r.Number101.Id = 0;
  r.StartTime.Id = 0;
  r.EndTime.Id = 0;
  r.Element104.Id = 0;
  r.Element105.Id = 0;
  r.Element106.Id = 0;
  r.Element107.Id = 0;
  r.Element108.Id = 0;
  r.Number109.Id = 0;
  r.Element110.Id = 0;
  r.Element111.Id = 0;
  r.FailureCause.Id = 0;
  r.Element113.Id = 0;
  r.Element114.Id = 0;
  r.CallDuration.Id = 0;
  r.Checksum.Id = 0;
  r.Element117.Id = 0;
  r.Element118.Id = 0;
  r.Number119.Id = 0;
  r.Element120.Id = 0;
  r.Element121.Id = 0;
  r.Element122.Id = 0;
  r.Element123.Id = 0;
  r.ServiceRecord210.Id = 0;
  r.ServiceRecord211.Id = 0;
  r.ServiceRecord212.Id = 0;
}

}  // namespace tarvik
