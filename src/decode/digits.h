// The number coding of the AMA format: two digits to a byte, high nibble first. Nibbles 0-9
// are the digits, 11 is "*", 12 is "#"; 10, 13, 14 and 15 stand for no character.
#pragma once

#include <cstdint>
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

// The bytes that n digits occupy: ceil(n / 2).
constexpr int DigitBytes(int n) { return (n + 1) / 2; }

// Decodes the n digits stored from `offset` into `out`, cut at its capacity. Reads only;
// the caller consumes DigitBytes(n) bytes whatever the text's length. For an odd n only the
// first character of the last byte's text is taken.
template <size_t N>
void DecodeDigits(const DataBytes& in, int64_t offset, int n, Text<N>* out) {
  out->Clear();
  int bytes = DigitBytes(n);
  for (int i = 0; i < bytes; ++i) {
    uint8_t b = ReadU8(in, offset + i);
    char high = NibbleChar(b >> 4);
    char low = NibbleChar(b & 0x0F);
    bool last = i == bytes - 1;
    if (last && (n & 1)) {
      // Only the first character of the pair's text.
      if (high) {
        out->Append(high);
      } else if (low) {
        out->Append(low);
      }
      break;
    }
    if (high) out->Append(high);
    if (low) out->Append(low);
  }
}

template <size_t N>
void DecodeDigits(const RunState& state, int64_t offset, int n, Text<N>* out) {
  DecodeDigits(DataBytes(state), offset, n, out);
}

}  // namespace tarvik
