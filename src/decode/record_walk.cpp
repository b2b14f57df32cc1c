#include "decode/record_walk.h"

#include "decode/layout.h"

namespace tarvik {
namespace {

// An element's identifier and its two length bytes are read with one check while they lie
// inside the data; reads near the end go through the checked reader.
inline uint8_t At(const uint8_t* data, int64_t size, int64_t pos) {
  return static_cast<uint64_t>(pos) < static_cast<uint64_t>(size) ? data[pos] : 0;
}

}  // namespace

int64_t WalkRecord(const uint8_t* data, int64_t size, int64_t start) {
  const uint8_t lengths = At(data, size, start + layout::kHeadDigitLengths);
  int64_t pos = start + layout::HeadBytes(lengths);
  // The walk ends at the first byte that is no element identifier; 200, the next head's
  // type byte, is none.
  while (pos + 3 <= size) {
    const uint8_t id = data[pos];
    if (!layout::IsElementId(id)) return pos;
    pos += layout::ElementLength(id, data[pos + 1], data[pos + 2]);
  }
  for (;;) {
    const uint8_t id = At(data, size, pos);
    if (!layout::IsElementId(id)) return pos;
    pos += layout::ElementLength(id, At(data, size, pos + 1), At(data, size, pos + 2));
  }
}

}  // namespace tarvik
