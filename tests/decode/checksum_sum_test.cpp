// RecordChecksum against the generator's own word sum (amagen::WordSum), over every start and
// length near the sizes where its summing changes method: whole 8-byte words, the tail of
// single bytes, a record reaching past the end of the data, and long records.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "amagen/amagen.h"
#include "decode/decoding_state.h"
#include "decode/elements.h"
#include "support/ama_buffer.h"

namespace tarvik {
namespace {

class RecordChecksumSumTest : public ::testing::Test {
 protected:
  void Load(const std::vector<uint8_t>& bytes) {
    data = bytes;
    testing::LoadBuffer(state, bytes);
  }
  // The sum of the bytes from `from` through p + 1, those past the data read as 0.
  uint16_t Expected(int64_t from, int64_t p) const {
    if (p < from) return 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(p + 2 - from), 0);
    for (int64_t i = from; i <= p + 1 && i < static_cast<int64_t>(data.size()); ++i) {
      bytes[static_cast<size_t>(i - from)] = data[static_cast<size_t>(i)];
    }
    return amagen::WordSum(bytes.data(), bytes.size());
  }

  DecodingState state;
  ChecksumSums sums;  // carried from call to call, as within one record
  std::vector<uint8_t> data;
};

std::vector<uint8_t> Pattern(size_t size, uint64_t seed) {
  amagen::Rng rng(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = rng.Byte();
  return bytes;
}

// Summing eight bytes at a time once dropped or doubled bytes at the seam between the words
// and the tail, or took the wrong bytes as the high ones for an odd start.
TEST_F(RecordChecksumSumTest, EveryStartAndLengthMatchesTheWordSum) {
  Load(Pattern(120, 7));
  for (int64_t from = 0; from < 12; ++from) {
    for (int64_t p = from - 1; p < 121; ++p) {
      SCOPED_TRACE("from " + std::to_string(from) + ", p " + std::to_string(p));
      state.RecordStart = from;
      EXPECT_EQ(RecordChecksum(state, p, &sums), Expected(from, p));
    }
  }
}

// All bytes 0xFF over many thousand bytes: sums kept in 16-bit lanes overflow unless they
// are folded in time.
TEST_F(RecordChecksumSumTest, LongRecordOfHighBytesDoesNotOverflow) {
  Load(std::vector<uint8_t>(70001, 0xFF));
  for (int64_t p : {2047, 2048, 4095, 4096, 69998, 69999}) {
    SCOPED_TRACE("p " + std::to_string(p));
    state.RecordStart = 0;
    EXPECT_EQ(RecordChecksum(state, p, &sums), Expected(0, p));
  }
}

// Each element 116 once summed its record from the head again, so a damaged record of many
// 116 elements took quadratic time; sums are now carried from one 116 to the next. They must
// not be carried to an earlier position or to another record.
TEST_F(RecordChecksumSumTest, CarriedSumsNeverLeakBetweenPositionsRecordsOrData) {
  Load(Pattern(300, 11));
  state.RecordStart = 3;
  for (int64_t p : {40, 41, 100, 20, 21, 299, 5}) {
    SCOPED_TRACE("p " + std::to_string(p));
    EXPECT_EQ(RecordChecksum(state, p, &sums), Expected(3, p));
  }
  state.RecordStart = 4;
  EXPECT_EQ(RecordChecksum(state, 60, &sums), Expected(4, 60));
}

}  // namespace
}  // namespace tarvik
