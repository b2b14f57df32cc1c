// LoadBuffer: puts hand-made AMA bytes into the run state as a loader does.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "decode/decoding_state.h"

namespace tarvik::testing {

// DataBuffer := `bytes` and one zero byte behind them; DataSize := their count.
void LoadBuffer(DecodingState& state, std::span<const uint8_t> bytes);
void LoadBuffer(DecodingState& state, std::string_view bytes);

}  // namespace tarvik::testing
