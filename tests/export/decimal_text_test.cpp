// PutDecimalAt, the decimal text of the export line's number fields, against std::to_string
// at every power of ten and its neighbours, the largest values, and every byte value.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "export/decimal_text.h"

namespace tarvik {
namespace {

template <typename T>
std::string Text(T value) {
  char buffer[24];
  return std::string(buffer, PutDecimalAt(buffer, value));
}

// The number of digits once came out one short or one long next to a power of ten.
TEST(DecimalTextTest, PowersOfTenAndTheirNeighbours) {
  std::vector<uint64_t> values = {0, std::numeric_limits<uint64_t>::max()};
  for (uint64_t power = 1; power <= 10000000000000000000ull; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1});
    if (power == 10000000000000000000ull) break;
  }
  // The digit count is estimated from the bit width: the estimate changes at every power
  // of two, where a wrong factor would show.
  for (int bits = 1; bits < 64; ++bits) {
    const uint64_t power = uint64_t{1} << bits;
    values.insert(values.end(), {power - 1, power, power + 1});
  }
  for (uint64_t v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(Text(v), std::to_string(v));
    if (v <= std::numeric_limits<uint32_t>::max()) {
      EXPECT_EQ(Text(static_cast<uint32_t>(v)), std::to_string(v));
    }
  }
  EXPECT_EQ(Text(std::numeric_limits<uint32_t>::max()), "4294967295");
}

// Byte fields come from a table of their texts.
TEST(DecimalTextTest, EveryByteValue) {
  for (unsigned b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(Text(static_cast<uint8_t>(b)), std::to_string(b));
  }
}

}  // namespace
}  // namespace tarvik
