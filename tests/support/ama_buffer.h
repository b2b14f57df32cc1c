// LoadBuffer: puts hand-made AMA bytes into the run state as a loader does.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/decoding_state.h"

namespace tarvik::testing {

// DataBuffer := `bytes` and one zero byte behind them; DataSize := their count.
void LoadBuffer(DecodingState& state, const std::vector<uint8_t>& bytes);

}  // namespace tarvik::testing
