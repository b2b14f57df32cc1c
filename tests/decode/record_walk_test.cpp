// The walk that finds record ends without decoding (a parallel conversion's first pass) against
// the decoders themselves: on every input both must find the same record starts, or a chunk
// would begin inside a record and its lines would differ from those of the sequential loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "amagen/amagen.h"
#include "decode/decoding_state.h"
#include "decode/elements.h"
#include "decode/header.h"
#include "decode/layout.h"
#include "decode/record_walk.h"
#include "support/ama_buffer.h"
#include "support/ama_records.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

// The record starts of the decoders' loop (DecodeHeader, DecodeElements while a head fits),
// and the offset where the last record ended.
std::vector<int64_t> DecoderStarts(const std::vector<uint8_t>& bytes) {
  DecodingState state;
  testing::LoadBuffer(state, bytes);
  ClearBlankRecord(state);
  ResetCallRecord(state);
  testing::RecordingUi ui;
  std::vector<int64_t> starts;
  state.ReadPos = 0;
  state.RecordStart = 0;
  while (state.RecordStart + layout::kHeadSize <= state.DataSize) {
    DecodeHeader(state);
    DecodeElements(state, ui);
    starts.push_back(state.RecordStart);
    ResetCallRecord(state);
    state.RecordStart = state.ReadPos;
  }
  starts.push_back(state.ReadPos);
  return starts;
}

std::vector<int64_t> WalkStarts(const std::vector<uint8_t>& bytes) {
  std::vector<int64_t> starts;
  const int64_t size = static_cast<int64_t>(bytes.size());
  int64_t pos = 0;
  int64_t end = 0;
  while (pos + layout::kHeadSize <= size) {
    starts.push_back(pos);
    pos = end = WalkRecord(bytes.data(), size, pos);
  }
  starts.push_back(end);
  return starts;
}

// A record head with `digitLengths` in its byte 15 and the calling number's digit bytes behind
// it (two digits to a byte, the area code's and the number's together).
std::vector<uint8_t> Head(uint8_t digitLengths = 0) {
  const int digits = (digitLengths >> 5) + (digitLengths & 0x1F);
  return testing::RecordBytes({.CallId = 2, .DigitLengths = digitLengths},
                              std::vector<uint8_t>(static_cast<size_t>(digits + 1) / 2, 0x12));
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// Each case is a whole file; the comments say what makes it hard.
TEST(RecordWalkTest, SameStartsAsTheDecodersOnTrickyFiles) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"a head only", Head()},
      {"fifteen bytes: no head", std::vector<uint8_t>(15, 0xC8)},
      {"the longest calling number (38 digits)", Join({Head(0xFF), Head()})},
      {"a head whose digits run past the end",
       Join({Head(), testing::RecordBytes({.Length = 0, .Index = 0, .CallId = 0,
                                           .DigitLengths = 0xFF})})},
      {"digit strings of every kind, odd and even counts",
       Join({Head(0x23), {100, 5, 0x12, 0x34, 0x5F}, {101, 1, 4, 0x12, 0x34}, {109, 0},
             {119, 6, 3, 0x12, 0x3F, 0}, Head()})},
      {"118 and 119 of length 0 and 1 step one byte",
       Join({Head(), {118, 0, 119, 1, 118, 1}, Head()})},
      {"119 whose digit count reaches beyond its length", Join({Head(), {119, 3, 255}, Head()})},
      {"service records among the elements",
       Join({Head(), {210}, std::vector<uint8_t>(15, 7), {212}, std::vector<uint8_t>(11, 7),
             {104, 1, 2, 3}, Head()})},
      {"every fixed kind once",
       [] {
         std::vector<uint8_t> bytes = Head();
         for (int id = 100; id <= 123; ++id) {
           const int length = layout::FixedLength(static_cast<uint8_t>(id));
           if (length == 0) continue;
           bytes.push_back(static_cast<uint8_t>(id));
           bytes.insert(bytes.end(), static_cast<size_t>(length - 1), 7);
         }
         for (int id = 210; id <= 212; ++id) {
           bytes.push_back(static_cast<uint8_t>(id));
           bytes.insert(bytes.end(), static_cast<size_t>(layout::FixedLength(static_cast<uint8_t>(id)) - 1), 7);
         }
         return Join({bytes, Head()});
       }()},
      {"an unknown identifier starts the next head", Join({Head(), {99}, Head()})},
      {"zero bytes inside the data", Join({Head(), std::vector<uint8_t>(40, 0), Head()})},
      {"an element cut off by the end of the data", Join({Head(), {117, 1, 2}})},
      {"a digit string cut off by the end", Join({Head(), {100, 200, 0x12}})},
      {"the last record ends exactly at the end", Join({Head(), {104, 1, 2, 3}})},
      {"the last element's length bytes lie past the end", Join({Head(), {101}})},
      {"a short tail behind the last record", Join({Head(), {200, 1, 2, 3, 4}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WalkStarts(c.bytes), DecoderStarts(c.bytes));
  }
}

// Random bytes, and random bytes made mostly of identifiers and small length bytes, so that
// long chains, every kind and every way to end one come up.
TEST(RecordWalkTest, SameStartsAsTheDecodersOnRandomBytes) {
  std::mt19937_64 random(14);
  const uint8_t likely[] = {100, 101, 102, 104, 109, 113, 116, 118, 119, 121, 200, 210, 211, 212, 0, 1, 2, 3};
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> bytes(static_cast<size_t>(random() % 600));
    const bool chainLike = round % 2 == 1;
    for (uint8_t& b : bytes) {
      b = chainLike ? likely[random() % sizeof likely] : static_cast<uint8_t>(random());
    }
    SCOPED_TRACE(round);
    ASSERT_EQ(WalkStarts(bytes), DecoderStarts(bytes));
  }
}

// Generated files of every mix and damage kind.
TEST(RecordWalkTest, SameStartsAsTheDecodersOnGeneratedFiles) {
  for (amagen::MixKind mix : {amagen::MixKind::kRealistic, amagen::MixKind::kWorst, amagen::MixKind::kEvery}) {
    for (amagen::DamageKind damage :
         {amagen::DamageKind::kNone, amagen::DamageKind::kUnknownId, amagen::DamageKind::kZeroBytes,
          amagen::DamageKind::kCutRecord, amagen::DamageKind::kShortTail}) {
      amagen::Options options;
      options.Mix = mix;
      options.Damage = damage;
      options.Records = 300;
      options.Seed = 3;
      const amagen::File file = amagen::Generate(options);
      SCOPED_TRACE(std::string(amagen::MixName(mix)) + " " + std::string(amagen::DamageName(damage)));
      EXPECT_EQ(WalkStarts(file.Bytes), DecoderStarts(file.Bytes));
    }
  }
}

}  // namespace
}  // namespace tarvik
