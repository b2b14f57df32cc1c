#include "decode/record.h"

#include "decode/decoding_state.h"

namespace tarvik {

void ClearBlankRecord(DecodingState& state) {
  state.BlankRecord = DecodedRecord{};
  state.BlankRecord.Checksum.SumStatus = '0';
}

void ResetCallRecord(DecodingState& state) {
  // Once per conversion run (between two records the record loop only marks the elements
  // absent, ClearElements), so a plain copy: no hand-made piecewise copy pays here.
  state.CallRecord = state.BlankRecord;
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
