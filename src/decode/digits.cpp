#include "decode/digits.h"

namespace tarvik {

std::string DecodeDigitPair(uint8_t b) {
  std::string text;
  if (char high = NibbleChar(b >> 4)) text += high;
  if (char low = NibbleChar(b & 0x0F)) text += low;
  return text;
}

}  // namespace tarvik
