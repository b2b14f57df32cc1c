#include "decode/record.h"

#include "decode/run_state.h"

namespace tarvik {

void ClearBlankRecord(RunState& state) {
  state.BlankRecord = DecodedRecord{};
  state.BlankRecord.Checksum.SumStatus = '0';
}

void ResetCallRecord(RunState& state) { state.CallRecord = state.BlankRecord; }

}  // namespace tarvik
