// The one way the decoders read DataBuffer: every offset outside 0 to DataSize - 1 reads as 0,
// as the zero byte behind the data does, so no damaged file can make a read leave the buffer.
#pragma once

#include <cstdint>

#include "decode/run_state.h"

namespace tarvik {

inline uint8_t ReadU8(const RunState& state, int64_t pos) {
  return (pos >= 0 && pos < state.DataSize) ? state.DataBuffer[static_cast<size_t>(pos)] : 0;
}

inline uint16_t ReadU16Be(const RunState& state, int64_t pos) {
  return static_cast<uint16_t>(ReadU8(state, pos) << 8 | ReadU8(state, pos + 1));
}

inline uint32_t ReadU24Be(const RunState& state, int64_t pos) {
  return static_cast<uint32_t>(ReadU8(state, pos)) << 16 |
         static_cast<uint32_t>(ReadU8(state, pos + 1)) << 8 | ReadU8(state, pos + 2);
}

inline uint32_t ReadU32Be(const RunState& state, int64_t pos) {
  return static_cast<uint32_t>(ReadU8(state, pos)) << 24 | ReadU24Be(state, pos + 1);
}

}  // namespace tarvik
