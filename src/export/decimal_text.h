// Decimal text of the export line's number fields, written straight into the line being
// composed: two digits at a time from a table, the digit count from the bit width, and the
// text of every byte value from a table of its own.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tarvik {
namespace detail {
// "00" to "99", two characters each: decimal text is written two digits at a time.
inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr uint64_t kPowersOfTen[20] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull};

template <typename T>
inline char* PutUnsignedAt(char* at, T value) {
  if (value < 10) {  // most fields of a line are flags and small bytes
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  // The number of digits from the bit width: bits * 1233 / 4096 is the digit count less one
  // of the smallest number of that width, or one too many, which a single comparison with
  // the power of ten tells apart.
  const int log10 = (static_cast<int>(std::bit_width(value)) * 1233) >> 12;
  const int digits = log10 + 1 - (value < static_cast<T>(kPowersOfTen[log10]));
  char* end = at + digits;
  char* p = end;
  while (value >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    std::memcpy(p - 2, kDigitPairs + 2 * value, 2);
  } else {
    p[-1] = static_cast<char>('0' + value);
  }
  return end;
}
// 32-bit numbers of 3 to 10 digits, two digits at a time without a division: value *
// kPairScales[k] holds value / 10^(2k) as a fixed-point number with kFractionBits bits behind
// the point, rounded up. Its whole part is the leading one or two digits; each multiplication
// of the fraction by 100 brings the next two into the whole part. Rounding up errs by less
// than value * 10^(2k) / 2^57 of the last pair, which stays below 1 for every 32-bit value
// (checked for all of them), so no digit comes out one too high.
inline constexpr int kFractionBits = 57;
inline constexpr uint64_t kFractionMask = (uint64_t{1} << kFractionBits) - 1;
inline constexpr uint64_t kPairScales[5] = {
    0,
    (uint64_t{1} << kFractionBits) / 100 + 1,
    (uint64_t{1} << kFractionBits) / 10000 + 1,
    (uint64_t{1} << kFractionBits) / 1000000 + 1,
    (uint64_t{1} << kFractionBits) / 100000000 + 1,
};

// REQUIRES: 3 <= digits <= 10, the number of digits of `value`.
inline char* PutScaledAt(char* at, uint32_t value, int digits) {
  const int pairs = (digits - 1) / 2;  // the pairs behind the leading one or two digits
  uint64_t y = uint64_t{value} * kPairScales[pairs];
  const uint32_t lead = static_cast<uint32_t>(y >> kFractionBits);
  char* p = at;
  if (digits & 1) {
    *p++ = static_cast<char>('0' + lead);
  } else {
    std::memcpy(p, kDigitPairs + 2 * lead, 2);
    p += 2;
  }
  auto pair = [&y](char* to) {
    y = (y & kFractionMask) * 100;
    std::memcpy(to, kDigitPairs + 2 * (y >> kFractionBits), 2);
  };
  switch (pairs) {
    case 4: pair(p); p += 2; [[fallthrough]];
    case 3: pair(p); p += 2; [[fallthrough]];
    case 2: pair(p); p += 2; [[fallthrough]];
    default: pair(p); p += 2;
  }
  return p;
}

inline char* PutUnsignedAt(char* at, uint32_t value) {
  if (value < 10) {
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  if (value < 100) {
    std::memcpy(at, kDigitPairs + 2 * value, 2);
    return at + 2;
  }
  const int log10 = (static_cast<int>(std::bit_width(value)) * 1233) >> 12;
  const int digits = log10 + 1 - (value < static_cast<uint32_t>(kPowersOfTen[log10]));
  return PutScaledAt(at, value, digits);
}

// The decimal text of every byte value, in up to three characters, and its length.
struct ByteDecimal {
  char Chars[4];  // the fourth is never part of the text
  uint8_t Size;
};
inline constexpr auto kByteDecimals = [] {
  std::array<ByteDecimal, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    ByteDecimal& t = table[b];
    if (b >= 100) t.Chars[t.Size++] = static_cast<char>('0' + b / 100);
    if (b >= 10) t.Chars[t.Size++] = static_cast<char>('0' + b / 10 % 10);
    t.Chars[t.Size++] = static_cast<char>('0' + b % 10);
  }
  return table;
}();
}  // namespace detail

// Writes `value` in decimal at `at` (no sign, no leading zeros, 0 as "0") and returns the end
// of the digits. REQUIRES: room for 20 characters (10 for the 32-bit overload) at `at`.
inline char* PutDecimalAt(char* at, uint64_t value) { return detail::PutUnsignedAt(at, value); }
inline char* PutDecimalAt(char* at, uint32_t value) { return detail::PutUnsignedAt(at, value); }
// Most fields of a line are bytes (flags among them): their text comes from a table, with no
// branch on the number of digits. REQUIRES: room for 4 characters at `at`.
inline char* PutDecimalAt(char* at, uint8_t value) {
  if (value < 10) {  // flags: the next field's position needs no table look-up
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  const detail::ByteDecimal& text = detail::kByteDecimals[value];
  std::memcpy(at, text.Chars, 4);
  return at + text.Size;
}

}  // namespace tarvik
