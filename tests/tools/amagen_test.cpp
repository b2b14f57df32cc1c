// The generator itself: the same seed gives the same file, and the checksum it stores is the
// one the format defines.
#include "amagen/amagen.h"

#include <gtest/gtest.h>

namespace amagen {
namespace {

// splitmix64's published first outputs for seed 0: a generator that drifts from them (an
// other mixing constant, a platform-dependent shift) makes every golden file stale.
TEST(AmagenTest, RngIsSplitmix64) {
  Rng rng(0);
  EXPECT_EQ(rng.Next(), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(rng.Next(), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(rng.Next(), 0x06C45D188009454Full);
}

// Generating must depend on the seed alone: no clock, no address, no global state left from an
// earlier file; and another seed must give another file.
TEST(AmagenTest, SameSeedSameFile) {
  for (MixKind mix : {MixKind::kRealistic, MixKind::kWorst, MixKind::kEvery}) {
    for (DamageKind damage : {DamageKind::kNone, DamageKind::kUnknownId, DamageKind::kZeroBytes,
                              DamageKind::kCutRecord, DamageKind::kShortTail}) {
      SCOPED_TRACE(std::string(MixName(mix)) + " " + std::string(DamageName(damage)));
      Options o;
      o.Seed = 42;
      o.Mix = mix;
      o.Damage = damage;
      o.Records = 20;
      const File first = Generate(o);
      const File again = Generate(o);
      EXPECT_EQ(first.Bytes, again.Bytes);
      o.Seed = 43;
      EXPECT_NE(Generate(o).Bytes, first.Bytes);
    }
  }
}

// The two records of the format's own checksum examples, built from the model: the bytes must
// come out exactly, stored sum included (a sum over the wrong bytes, a missing odd last byte
// or a little-endian word would change the last two bytes).
TEST(AmagenTest, StoredChecksumIsTheFormatsSum) {
  struct Case {
    const char* name;
    uint8_t numberLength;
    std::vector<uint8_t> nibbles;
    uint8_t byte1;
    uint16_t sumError;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"even count of summed bytes",
       0,
       {},
       0x00,
       0,
       {
           0xC8,                    // type 200
           0x00, 0x14,              // length 20
           0x00, 0x00, 0x00, 0x01,  // record index 1
           0x00, 0x00, 0x00, 0x02,  // call id 2
           0x00, 0x00, 0x00, 0x00,  // flags 11-13, byte 14
           0x00,                    // no calling number digits
           0x74, 0x00,              // element 116, byte 1
           0x53, 0x00,              // stored sum: C800+1400+0100+0200+7400 = 0x15300 mod 65536
       }},
      {"wrong sum",
       0,
       {},
       0x00,
       1,
       {
           0xC8, 0x00, 0x14, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
           0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x74, 0x00, 0x53, 0x01,  // the right sum plus 1
       }},
      {"odd count of summed bytes",
       1,
       {1},
       0x05,
       0,
       {
           0xC8,                    // type 200
           0x00, 0x15,              // length 21
           0x00, 0x00, 0x00, 0x01,  // record index 1
           0x00, 0x00, 0x00, 0x02,  // call id 2
           0x00, 0x00, 0x00, 0x00,  // flags 11-13, byte 14
           0x01,                    // one digit
           0x10,                    // digit 1, pad nibble 0
           0x74, 0x05,              // element 116, byte 1 (the last summed byte, as 0x0500)
           0xF5, 0x75,              // stored sum
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record r;
    r.Head.RecordIndex = 1;
    r.Head.CallId = 2;
    r.Head.NumberLength = c.numberLength;
    r.Head.CallingNumber.Nibbles = c.nibbles;
    r.Head.CallingNumber.Pad = 0;
    Element& sum = r.Elements.emplace_back();
    sum.Id = 116;
    sum.Byte1 = c.byte1;
    sum.SumError = c.sumError;
    std::vector<uint8_t> bytes;
    AppendRecord(r, &bytes);
    EXPECT_EQ(bytes, c.bytes);
  }
}

}  // namespace
}  // namespace amagen
