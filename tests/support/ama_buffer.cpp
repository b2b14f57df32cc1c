#include "support/ama_buffer.h"

#include <cstring>

namespace tarvik::testing {

void LoadBuffer(DecodingState& state, std::span<const uint8_t> bytes) {
  state.DataBuffer = std::make_unique<uint8_t[]>(bytes.size() + 1);  // zeroed
  if (!bytes.empty()) std::memcpy(state.DataBuffer.get(), bytes.data(), bytes.size());
  state.DataSize = static_cast<int32_t>(bytes.size());
}

void LoadBuffer(DecodingState& state, std::string_view bytes) {
  LoadBuffer(state, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace tarvik::testing
