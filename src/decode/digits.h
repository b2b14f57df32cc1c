// The number coding of the AMA format: two digits to a byte, high nibble first. Nibbles 0-9
// are the digits, 11 is "*", 12 is "#"; 10, 13, 14 and 15 stand for no character.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <string>

#include "decode/bytes.h"
#include "decode/record.h"

namespace tarvik {

// The text of one nibble: its character, or 0 when it stands for none.
constexpr char NibbleChar(uint8_t nibble) {
  constexpr char kChars[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                               '8', '9', 0,   '*', '#', 0,   0,   0};
  return kChars[nibble & 0x0F];
}

// The 0, 1 or 2 characters of byte b: the high nibble's character, then the low nibble's.
std::string DecodeDigitPair(uint8_t b);

// The text of each byte value as DecodeDigitPair gives it, in two characters (the second
// unused when the text has one or none) and a length, for the decoding loop below; four
// bytes each, so that a byte's entry is found by one scaled index.
struct DigitPairText {
  char Chars[2];
  uint8_t Size;
  uint8_t Unused;
};
inline constexpr auto kDigitPairTexts = [] {
  std::array<DigitPairText, 256> table{};
  for (int b = 0; b < 256; ++b) {
    DigitPairText& t = table[b];
    if (char high = NibbleChar(static_cast<uint8_t>(b >> 4))) t.Chars[t.Size++] = high;
    if (char low = NibbleChar(static_cast<uint8_t>(b & 0x0F))) t.Chars[t.Size++] = low;
  }
  return table;
}();

// DecodeDigits for a digit count beyond the text's capacity: the text is cut there.
template <typename In, size_t N>
[[gnu::noinline]] void DecodeDigitsCut(const In in, int64_t offset, int n, Text<N>* out) {
  const int pairs = n / 2;  // the bytes whose whole text is taken
  // The first N / 2 bytes' texts always fit (after i bytes the text holds at most 2 * i
  // characters), so each is copied whole (both characters, the length then counting only
  // its own), with no check per character and the length kept in a register.
  const int whole = std::min(pairs, static_cast<int>(N / 2));
  char* const chars = out->Chars;
  size_t size = 0;
  int i = 0;
  for (; i < whole; ++i) {
    const DigitPairText& t = kDigitPairTexts[ReadU8(in, offset + i)];
    std::memcpy(chars + size, t.Chars, 2);
    size += t.Size;
  }
  out->Size = static_cast<uint8_t>(size);
  // Near the capacity, character by character. Once the text is full the remaining digits
  // would be dropped anyway, so they are not read.
  for (; i < pairs && out->Size < N; ++i) {
    const DigitPairText& t = kDigitPairTexts[ReadU8(in, offset + i)];
    out->Append(std::string_view(t.Chars, t.Size));
  }
  if ((n & 1) && out->Size < N) {
    // The last byte of an odd count: only the first character of its text.
    const DigitPairText& t = kDigitPairTexts[ReadU8(in, offset + pairs)];
    if (t.Size > 0) out->Append(t.Chars[0]);
  }
}

// Decodes the n digits stored from `offset` into `out`, cut at its capacity. Reads only; the
// caller consumes layout::DigitBytes(n) bytes whatever the text's length. For an odd n only
// the first character of the last byte's text is taken.
template <typename In, size_t N>
inline void DecodeDigits(const In in, int64_t offset, int n, Text<N>* out) {
  if (n > static_cast<int>(N)) [[unlikely]] {
    DecodeDigitsCut(in, offset, n, out);
    return;
  }
  // Every digit fits: each byte's text is copied whole (both characters, the length then
  // counting only its own), with the length kept in a register.
  char* const chars = out->Chars;
  size_t size = 0;
  const int pairs = n / 2;
  for (int i = 0; i < pairs; ++i) {
    const DigitPairText& t = kDigitPairTexts[ReadU8(in, offset + i)];
    std::memcpy(chars + size, t.Chars, 2);
    size += t.Size;
  }
  if (n & 1) {
    // The last byte of an odd count: only the first character of its text (the high
    // nibble's, or the low one's when the high one gives none).
    const DigitPairText& t = kDigitPairTexts[ReadU8(in, offset + pairs)];
    chars[size] = t.Chars[0];
    size += t.Size != 0;
  }
  out->Size = static_cast<uint8_t>(size);
}

}  // namespace tarvik
