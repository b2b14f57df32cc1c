// The ends of a record's element chain: the next head, the end of the data, a byte that is no
// identifier, and the self-sized elements 118 and 119 whose length byte can stall the chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/elements.h"
#include "support/ama_records.h"
#include "support/element_chain.h"

namespace tarvik {
namespace {

using ElementChainTest = testing::ElementChainTest;

std::string Unknown(int64_t recordStart, int64_t readPos, int id) {
  return "Ошибка!\rНачало записи: " + std::to_string(recordStart) + "\rПозиция сл. поля: " +
         std::to_string(readPos) + "\rЭлемент: " + std::to_string(id);
}

// A chain decoded from offset 0 of `bytes`: where it ends and which message it gives.
struct ChainEnd {
  const char* name;
  std::vector<uint8_t> bytes;
  int32_t end;    // ReadPos on return
  int messageId;  // the identifier in the message, -1 for none
};

class ChainEndTest : public ElementChainTest {
 protected:
  template <size_t N>
  void ExpectEnds(const ChainEnd (&cases)[N]) {
    for (const ChainEnd& c : cases) {
      SCOPED_TRACE(c.name);
      ui.Messages.clear();
      Chain(c.bytes);
      EXPECT_EQ(state.ReadPos, c.end);
      if (c.messageId < 0) {
        EXPECT_TRUE(ui.Messages.empty());
      } else {
        ASSERT_EQ(ui.Messages.size(), 1u);
        EXPECT_EQ(ui.Messages[0], Unknown(0, c.end, c.messageId));
      }
    }
  }
};

// The message text is the user's only clue to a damaged file: four lines split by single
// carriage returns, with the record's start, the byte's offset and its value in this order.
TEST_F(ElementChainTest, UnknownIdentifierMessageText) {
  const std::vector<uint8_t> bytes = testing::RecordBytes({.Length = 40, .Index = 1, .CallId = 2}, {
      0x71,                    // 113 at 16
      0x00, 0x01, 0x00, 0x02, 0x03, 0x00, 0x04, 0x05,
      0x78,                    // 120 at 25, 15 bytes in all
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0xFA,                    // 250 at 40: no identifier
      0x66,                    // a 102 behind it that must not be decoded
  });
  const DecodedRecord& r = Chain(bytes, 16);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0],
            "Ошибка!\rНачало записи: 0\rПозиция сл. поля: 40\rЭлемент: 250");
  EXPECT_EQ(state.ReadPos, 40);
  EXPECT_EQ(r.Element113.Id, 113);
  EXPECT_EQ(r.Element120.Id, 120);
  EXPECT_EQ(r.StartTime.Id, 0);
}

// Where the chain stops and whether the user is told: only a byte that is no identifier
// before DataSize gives the message; 200 and the end of the data end the record silently.
TEST_F(ChainEndTest, EndConditions) {
  const ChainEnd cases[] = {
      {"200 at once", {0xC8, 0x66}, 0, -1},
      {"200 after an element",
       {
           0x6A, 0x05,  // 106
           0xC8,        // the next record
       },
       2, -1},
      {"the data ends after an element",
       {
           0x6A, 0x05,  // 106, the last bytes of the file
       },
       2, -1},
      {"a zero byte inside the data",
       {
           0x6A, 0x05,  // 106
           0x00,        // no identifier
           0xC8,
       },
       2, 0},
      {"an element cut off by the end of the data",
       {
           0x75, 0x01,  // 117 needs 10 bytes; the file ends after 2
       },
       10, -1},
      {"identifier 99", {0x63}, 0, 99},
      {"identifier 124", {0x7C}, 0, 124},
      {"identifier 199", {0xC7}, 0, 199},
      {"identifier 201", {0xC9}, 0, 201},
      {"identifier 209", {0xD1}, 0, 209},
      {"identifier 213", {0xD5}, 0, 213},
      {"identifier 255", {0xFF}, 0, 255},
  };
  ExpectEnds(cases);
}

// Elements 118 and 119 carry their own length. A length of 0 used to leave ReadPos on the
// same element for ever; now the element steps one byte, and its length byte ends the record
// as any byte that is no identifier does.
TEST_F(ChainEndTest, SelfSizedElementsAlwaysMoveOn) {
  const ChainEnd cases[] = {
      {"118 length 0",
       {
           0x76, 0x00,  // 118, length 0
           0xC8,
       },
       1, 0},
      {"118 length 1",
       {
           0x76, 0x01,  // 118, length 1: the length byte is read as the next identifier
           0xC8,
       },
       1, 1},
      {"118 length 5",
       {
           0x76, 0x05, 0xAA, 0xBB, 0xCC,  // 118 and three unread bytes
           0xC8,
       },
       5, -1},
      {"118 length 0 as the last bytes of the file",
       {
           0x76,  // 118; its length byte reads as 0 past the data
       },
       1, -1},
      {"119 length 0",
       {
           0x77, 0x00,  // 119, length 0
           0x02, 0x12,  // two digits
           0xC8,
       },
       1, 0},
      {"119 length 1",
       {
           0x77, 0x01,  // 119, length 1
           0x02, 0x12,
           0xC8,
       },
       1, 1},
      {"119 length 10 with 4 digits",
       {
           0x77, 0x0A,                    // 119, length 10
           0x04, 0x12, 0x34,              // four digits
           0x66, 0x66, 0x66, 0x66, 0x66,  // skipped unread, though they look like 102s
           0xC8,
       },
       10, -1},
      {"119 length shorter than its digits",
       {
           0x77, 0x03,  // 119, length 3: the next identifier is its own first digit byte
           0x04, 0x12, 0x34,
           0xC8,
       },
       3, 0x12},
  };
  ExpectEnds(cases);
}

// A chain lets the window process its events once every kElementsPerEventCall elements, so
// that a damaged record of millions of elements keeps the window alive; a short one leaves
// that to the record loop.
TEST_F(ElementChainTest, EventsOnceEveryFewHundredElements) {
  Chain({
      0x6A, 0x01,  // 106
      0x6B, 0x02,  // 107
      0x6E, 0x03,  // 110
      0xC8,
  });
  EXPECT_EQ(ui.PendingEventCalls, 0);
  std::vector<uint8_t> many;
  for (int i = 0; i < 3 * kElementsPerEventCall + 5; ++i) many.insert(many.end(), {0x6A, 0x01});
  many.push_back(0xC8);
  ui.PendingEventCalls = 0;
  Chain(many);
  EXPECT_EQ(ui.PendingEventCalls, 3);
}

}  // namespace
}  // namespace tarvik
