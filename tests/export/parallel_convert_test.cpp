// The parallel record loop against the record loop on one thread: the same file, the same
// messages in the same places, the same counts and report figures, for every mix and damage
// kind of the generator, chunks of one record up to the memory bound, and output buffers that
// hand lines over one by one, a few at a time or at the close.
#include "export/parallel_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "amagen/amagen.h"
#include "export/convert.h"
#include "export/run_state.h"
#include "platform/output_file.h"
#include "support/ama_buffer.h"
#include "support/convert_bytes.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::ConvertOnce;
using testing::RunOutcome;
using testing::RunSetup;

const amagen::DamageKind kDamages[] = {
    amagen::DamageKind::kNone, amagen::DamageKind::kUnknownId, amagen::DamageKind::kZeroBytes,
    amagen::DamageKind::kCutRecord, amagen::DamageKind::kShortTail};

amagen::File Generated(amagen::MixKind mix, amagen::DamageKind damage, int records, uint64_t seed) {
  amagen::Options options;
  options.Mix = mix;
  options.Damage = damage;
  options.Records = records;
  options.Seed = seed;
  return amagen::Generate(options);
}

TEST(ParallelConvertTest, SameAsOneThreadForEveryMixAndDamage) {
  struct Setting {
    char Delimiter;
    const char* NullText;
  };
  const Setting settings[] = {{';', "N"}, {'\t', ""}, {',', "-----absent-element-----"}};
  int run = 0;
  for (amagen::MixKind mix :
       {amagen::MixKind::kRealistic, amagen::MixKind::kWorst, amagen::MixKind::kEvery}) {
    for (amagen::DamageKind damage : kDamages) {
      const amagen::File file = Generated(mix, damage, 120, 5);
      for (int chunkRecords : {1, 3, 0}) {
        for (size_t bufferSize : {size_t{1}, size_t{2000}, size_t{0}}) {
          const Setting& s = settings[run++ % 3];
          SCOPED_TRACE(std::string(amagen::MixName(mix)) + " " +
                       std::string(amagen::DamageName(damage)) + ", chunks of " +
                       std::to_string(chunkRecords) + ", buffer " + std::to_string(bufferSize));
          RunSetup setup;
          setup.Delimiter = s.Delimiter;
          setup.NullText = s.NullText;
          setup.BufferSize = bufferSize;
          setup.SingleFile = run % 2 == 0;
          setup.Before = "earlier\r\n";
          const RunOutcome one = ConvertOnce(file.Bytes, setup);
          setup.Jobs = 3;
          setup.ChunkRecords = chunkRecords;
          EXPECT_EQ(ConvertOnce(file.Bytes, setup), one);
        }
      }
    }
  }
}

// Edge sizes: no data, less than a head, one record, and data that ends inside a head.
TEST(ParallelConvertTest, SameAsOneThreadForTinyFiles) {
  const amagen::File file = Generated(amagen::MixKind::kEvery, amagen::DamageKind::kNone, 3, 9);
  for (size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, file.Bytes.size() - 1}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> bytes(file.Bytes.begin(), file.Bytes.begin() + static_cast<ptrdiff_t>(size));
    RunSetup setup;
    const RunOutcome one = ConvertOnce(bytes, setup);
    setup.Jobs = 2;
    setup.ChunkRecords = 1;
    EXPECT_EQ(ConvertOnce(bytes, setup), one);
  }
}

// A file large enough for the parallel loop without ChunkRecords (over 1 MiB), on seven
// threads, also with a long NullText that makes the chunks hold few records.
TEST(ParallelConvertTest, SameAsOneThreadForALargeFileAndLongLines) {
  struct Case {
    int Records;
    std::string NullText;
  };
  for (const Case& c : {Case{20000, "NULL"}, Case{17000, std::string(1000, 'n')}}) {
    SCOPED_TRACE(c.NullText.size());
    const amagen::File file =
        Generated(amagen::MixKind::kRealistic, amagen::DamageKind::kUnknownId, c.Records, 2);
    RunSetup setup;
    setup.NullText = c.NullText;
    ASSERT_GE(file.Bytes.size(), size_t{1} << 20);
    const RunOutcome one = ConvertOnce(file.Bytes, setup);
    setup.Jobs = 7;
    EXPECT_EQ(ConvertOnce(file.Bytes, setup), one);
  }
}

// The run falls back to one thread where chunks would not fit the memory bound, and where a
// file is too small to gain.
TEST(ParallelConvertTest, WhenThePartsRunOnSeveralThreads) {
  RunState state;
  state.Seams.Jobs = 4;
  state.Seams.ChunkRecords = 0;
  state.Decoding.DataBuffer = std::make_unique<uint8_t[]>((1 << 20) + 1);
  state.Decoding.DataSize = 1 << 20;
  EXPECT_TRUE(UseParallelLoop(state));
  state.Settings.NullText.assign(kChunkMemory / 14, 'n');  // seven fields of it: half the bound
  EXPECT_FALSE(UseParallelLoop(state));
  state.Settings.NullText = "NULL";
  state.Decoding.DataSize = 1000;
  EXPECT_FALSE(UseParallelLoop(state));
  state.Seams.ChunkRecords = 1;
  EXPECT_TRUE(UseParallelLoop(state));
  state.Seams.Jobs = 1;
  EXPECT_FALSE(UseParallelLoop(state));
}

TEST(ParallelConvertTest, TestsSetTheJobsThroughTheEnvironment) {
  int jobs = 0;
  int records = 0;
  EXPECT_TRUE(ParseJobs("3", &jobs, &records));
  EXPECT_EQ(jobs, 3);
  EXPECT_EQ(records, 0);
  EXPECT_TRUE(ParseJobs("4/2", &jobs, &records));
  EXPECT_EQ(jobs, 4);
  EXPECT_EQ(records, 2);
  for (const char* bad : {"", "0", "x", "3/", "3/0", "/2", "12345", "2/x", "-1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseJobs(bad, &jobs, &records));
    EXPECT_EQ(jobs, 4);
  }
}

// A Ui whose window events ask the run to stop, as closing the window during a load does:
// once `stopAt` lines are written, or in the box of a record's message.
class StoppingUi : public testing::RecordingUi {
 public:
  void ProcessPendingEvents() override {
    testing::RecordingUi::ProcessPendingEvents();
    if (state->Counting.LineCounter - 1 >= stopAt) state->StopRequested = true;
  }
  void ShowMessage(std::string_view text) override {
    testing::RecordingUi::ShowMessage(text);
    if (stopInBox) state->StopRequested = true;
  }
  RunState* state = nullptr;
  int stopAt = 1 << 30;
  bool stopInBox = false;
};

// On several threads a stop ends the run after the chunk being written, or, when it comes
// from a message box, after the line of that box's record: the output keeps whole lines, the
// counts and figures count those, and no later box is shown.
TEST(ParallelConvertTest, StopEndsTheRunAfterTheLinesWritten) {
  std::vector<uint8_t> bytes;
  for (uint8_t i = 1; i <= 6; ++i) {
    const uint8_t head[16] = {0xC8, 0, 0x10, 0, 0, 0, i, 0, 0, 0, 10, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), head, head + 16);
    if (i == 3 || i == 5) bytes.push_back(99);  // no identifier: a box, and the next head here
  }
  struct Case {
    const char* name;
    int stopAt;
    bool inBox;
    int lines;     // whole lines left
    int messages;  // boxes shown
  };
  const Case cases[] = {
      {"after the first chunk", 1, false, 2, 0},
      {"in the box of the third record", 1 << 30, true, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunState state;
    MemoryOutput files;
    state.Seams.Output = &files;
    state.Seams.Jobs = 3;
    state.Seams.ChunkRecords = 2;
    state.Settings.DestDir = "out/";
    state.Counting.OutputBaseName = "stopped";
    testing::LoadBuffer(state.Decoding, bytes);
    ResetRunCounters(state);
    StoppingUi ui;
    ui.state = &state;
    ui.stopAt = c.stopAt;
    ui.stopInBox = c.inBox;
    ASSERT_TRUE(ConvertBuffer(state, ui).ok());
    const std::string& text = files.Files["out/stopped.txt"];
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines);
    EXPECT_TRUE(text.ends_with("\r\n"));
    EXPECT_EQ(state.Counting.LineCounter, 1 + c.lines);
    EXPECT_EQ(static_cast<int>(ui.Messages.size()), c.messages);
  }
}

}  // namespace
}  // namespace tarvik
