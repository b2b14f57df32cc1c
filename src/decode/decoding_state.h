// DecodingState: what the decoders read and change while they walk one AMA file held in
// memory: the file's bytes, the read position, the current record's head and the decoded
// record with its blank template. It is one group of the run state (export/run_state.h); the
// decoders see nothing else of it.
#pragma once

#include <cstdint>
#include <memory>

#include "decode/record.h"

namespace tarvik {

struct DecodingState {
  DecodingState() = default;
  DecodingState(const DecodingState&) = delete;
  DecodingState& operator=(const DecodingState&) = delete;

  // DataSize bytes of one AMA file and one zero byte behind them, or null when no file was
  // read. The loads own it from the read to the end of its conversion; the workers of a
  // parallel conversion share it while they decode their chunks of it.
  std::shared_ptr<uint8_t[]> DataBuffer;
  int32_t DataSize = 0;
  int32_t ReadPos = 0;      // offset of the next byte to decode
  int64_t RecordStart = 0;  // offset of the current record's head
  DecodedRecord CallRecord;
  DecodedRecord BlankRecord;
};

}  // namespace tarvik
