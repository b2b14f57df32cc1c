#include "export/convert.h"

#include <gtest/gtest.h>

#include <cstring>

#include "decode/run_state.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

class ConvertBufferTest : public ::testing::Test {
 protected:
  void Load(const std::vector<uint8_t>& bytes) {
    state.DataBuffer = std::make_unique<uint8_t[]>(bytes.size() + 1);
    if (!bytes.empty()) std::memcpy(state.DataBuffer.get(), bytes.data(), bytes.size());
    state.DataSize = static_cast<int32_t>(bytes.size());
  }
  const std::string& Output() { return files.Files["out/05032006_1.txt"]; }

  RunState state;
  MemoryOutput files;
  testing::RecordingUi ui;

  void SetUp() override {
    state.Output = &files;
    state.DestDir = "out/";
    state.OutputBaseName = "05032006_1";
    state.Delimiter = ';';
    state.NullText = "N";
    ResetRunCounters(state);
  }
};

TEST_F(ConvertBufferTest, HeadOnlyRecordGivesBlankFields) {
  Load({
      0xC8,                    // record type 200
      0x00, 0x14,              // length (not used)
      0x00, 0x00, 0x01, 0x02,  // record index 258
      0xFF, 0xFF, 0xFF, 0xFF,  // call id 4294967295
      0x08,                    // flags 11: bit 3
      0x00, 0x00,              // flags 12, 13
      0x50,                    // nibble 5
      0x00,                    // no calling number digits
  });
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(Output(),
            "258;4294967295;;N;;;0;N;N;0;5;0;16;;N;N;N;N;0;0;0;0;0;0;"
            "0;0;0;1;0;0;0;0;0;0;0;0;0;0;;0;0;0;0;0;0;0;0;0;0;0;0\r\n");
  EXPECT_EQ(state.LineCounter, 2);
  EXPECT_TRUE(ui.Messages.empty());
}

}  // namespace
}  // namespace tarvik
