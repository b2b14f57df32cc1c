// ElementChainTest: a fixture that runs DecodeElements over hand-made element bytes, as the
// chain of a record whose head stands at offset 0 of the buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decode/decoding_state.h"
#include "decode/elements.h"
#include "support/ama_buffer.h"
#include "support/recording_ui.h"

namespace tarvik::testing {

class ElementChainTest : public ::testing::Test {
 protected:
  // Decodes the chain from offset `at` of `bytes` on a blank CallRecord and returns it.
  const DecodedRecord& Chain(const std::vector<uint8_t>& bytes, int32_t at = 0) {
    LoadBuffer(state, bytes);
    ClearBlankRecord(state);
    ResetCallRecord(state);
    state.RecordStart = 0;
    state.ReadPos = at;
    DecodeElements(state, ui);
    return state.CallRecord;
  }

  DecodingState state;
  RecordingUi ui;
};

}  // namespace tarvik::testing
