// The one way the decoders read DataBuffer: every offset outside 0 to DataSize - 1 reads as 0,
// as the zero byte behind the data does, so no damaged file can make a read leave the buffer.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "decode/decoding_state.h"

namespace tarvik {

// DataBuffer and DataSize as two plain values. A decoder takes this copy once and reads
// through it: the compiler then keeps both in registers, where reads through the decoding state
// would fetch them again after every byte the decoder stores into CallRecord.
struct DataBytes {
  explicit DataBytes(const DecodingState& state)
      : Data(state.DataBuffer.get()), Size(state.DataBuffer ? state.DataSize : 0) {}

  // True when every offset from `pos` to `pos + count - 1` lies inside the data.
  bool Holds(int64_t pos, int64_t count) const { return pos >= 0 && pos + count <= Size; }

  const uint8_t* Data;
  int64_t Size;
};

inline uint8_t ReadU8(const DataBytes& in, int64_t pos) {
  // One unsigned comparison tells both a negative offset and one at or past the end.
  return static_cast<uint64_t>(pos) < static_cast<uint64_t>(in.Size)
             ? in.Data[static_cast<size_t>(pos)]
             : 0;
}

// The same reads for a span the caller has proved inside the data (DataBytes::Holds): each
// byte is one load, with no check. Only the element and head decoders use it, after one
// Holds over the farthest byte their kind can read.
struct InsideBytes {
  const uint8_t* Data;
};

inline uint8_t ReadU8(const InsideBytes& in, int64_t pos) {
  return in.Data[static_cast<size_t>(pos)];
}

template <typename In>
inline uint16_t ReadU16Be(const In in, int64_t pos) {
  return static_cast<uint16_t>(ReadU8(in, pos) << 8 | ReadU8(in, pos + 1));
}

template <typename In>
inline uint32_t ReadU24Be(const In in, int64_t pos) {
  return static_cast<uint32_t>(ReadU16Be(in, pos)) << 8 | ReadU8(in, pos + 2);
}

template <typename In>
inline uint32_t ReadU32Be(const In in, int64_t pos) {
  return static_cast<uint32_t>(ReadU8(in, pos)) << 24 | ReadU24Be(in, pos + 1);
}

// Inside the data a number is one load, turned from the file's byte order on a little-endian
// machine (the compilers make a byte swap of these shifts): built byte by byte it takes two
// to four times the instructions.
template <>
inline uint16_t ReadU16Be(const InsideBytes in, int64_t pos) {
  uint16_t v;
  std::memcpy(&v, in.Data + pos, 2);
  if constexpr (std::endian::native == std::endian::little) v = static_cast<uint16_t>(v << 8 | v >> 8);
  return v;
}

template <>
inline uint32_t ReadU32Be(const InsideBytes in, int64_t pos) {
  uint32_t v;
  std::memcpy(&v, in.Data + pos, 4);
  if constexpr (std::endian::native == std::endian::little) {
    v = (v << 24) | (v << 8 & 0x00FF0000u) | (v >> 8 & 0x0000FF00u) | (v >> 24);
  }
  return v;
}

}  // namespace tarvik
