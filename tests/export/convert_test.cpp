#include "export/convert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/run_state.h"
#include "platform/output_file.h"
#include "support/ama_buffer.h"
#include "support/ama_records.h"
#include "support/output_text.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/test_run_state.h"

namespace tarvik {
namespace {

class ConvertBufferTest : public ::testing::Test {
 protected:
  void Load(const std::vector<uint8_t>& bytes) { testing::LoadBuffer(state.Decoding, bytes); }
  const std::string& Output() { return files.Files["out/05032006_1.txt"]; }

  // The line of a record of a head only with all head bits 0, for Delimiter ';' and
  // NullText "N", with the fields of `changed` (field number, text) in place of the blanks.
  static std::string BlankLine(uint32_t index, uint32_t callId,
                               const std::vector<std::pair<int, std::string>>& changed = {}) {
    std::vector<std::string> fields = testing::BlankLineFields(index, callId, "N");
    for (const auto& [field, text] : changed) fields[field - 1] = text;
    return testing::JoinLine(fields, ';');
  }

  testing::TestRunState state;
  MemoryOutput files;
  testing::RecordingUi ui;

  void SetUp() override {
    state.Seams.Output = &files;
    state.Settings = {.DestDir = "out/", .Delimiter = ';', .NullText = "N"};
    state.Counting.OutputBaseName = "05032006_1";
    ResetRunCounters(state);
  }
};

TEST_F(ConvertBufferTest, HeadOnlyRecordGivesBlankFields) {
  Load(testing::RecordBytes({.Length = 20,
                             .Index = 258,
                             .CallId = 4294967295,
                             .Flags11 = 0x08,   // bit 3
                             .Byte14 = 0x50}));  // nibble 5
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(Output(),
            "258;4294967295;;N;;;0;N;N;0;5;0;16;;N;N;N;N;0;0;0;0;0;0;"
            "0;0;0;1;0;0;0;0;0;0;0;0;0;0;;0;0;0;0;0;0;0;0;0;0;0;0\r\n");
  EXPECT_EQ(state.Counting.LineCounter, 2);
  EXPECT_TRUE(ui.Messages.empty());
}

// Three records of a head only, indexes 1 to 3, each 16 bytes.
std::vector<uint8_t> ThreeHeads() {
  std::vector<uint8_t> bytes;
  for (uint32_t index = 1; index <= 3; ++index)
    testing::AppendRecord(bytes, {.Index = index, .CallId = 10});
  return bytes;
}

// One record with every element kind, each with its own values: the whole line below was
// worked out by hand from these bytes, field by field.
TEST_F(ConvertBufferTest, EveryElementKindInOneRecord) {
  const testing::HeadFields head = {
      .Length = 0,
      .Index = 12345,
      .CallId = 123456,
      .Flags11 = 0x25,       // bits 0, 2, 5
      .Flags12 = 0x1E,       // bits 1, 2, 3, 4
      .Flags13 = 0x03,       // not written
      .Byte14 = 0x9C,        // nibble 9
      .DigitLengths = 0x44,  // 2 area code digits + 4 number digits
  };
  Load(testing::RecordBytes(head, {
      0x38, 0x12, 0x34,        // calling number 381234
      0x64, 0x05, 0x55, 0x51, 0x2F,                    // 100: 55512
      0x65, 0x01, 0x03, 0x77, 0x7F,                    // 101: flag 1, 777
      0x66, 0x05, 0x03, 0x07, 0x09, 0x00, 0x05, 0x05, 0x01,  // 102: 2005-03-07 09:00:05.500, 1
      0x67, 0x05, 0x03, 0x07, 0x09, 0x10, 0x00, 0x00, 0x00,  // 103: 2005-03-07 09:16:00.0, 0
      0x68, 0x01, 0x02, 0x03,                          // 104: 66051
      0x69, 0x0A, 0x0B,                                // 105: 10, 11
      0x6A, 0x0C,                                      // 106: 12
      0x6B, 0x0D,                                      // 107: 13
      0x6C, 0x0E, 0x0F,                                // 108: 14, 15
      0x6D, 0x03, 0x12, 0x3F,                          // 109: 123
      0x6E, 0x10,                                      // 110: 16
      0x6F, 0x11,                                      // 111: 17
      0x70, 0x02,                                      // 112: cause 2
      0x71, 0x12, 0x34, 0xFF, 0xFF, 0x07, 0x00, 0x10, 0x09,  // 113: 4660 65535 7 16 9
      0x72, 0x00, 0x01, 0x00, 0x02, 0x03, 0x00, 0x04, 0x05,  // 114: 1 2 3 4 5
      0x73, 0x00, 0x00, 0x03, 0x84,                    // 115: 900
      0x75, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03,  // 117
      0x76, 0x03, 0xAA,                                // 118, length 3
      0x77, 0x05, 0x02, 0x99, 0xEE,                    // 119, length 5: 99
      0x78, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 120
      0x79, 0xAA, 0x01, 0x02, 0xBB,                    // 121: 258
      0x7A, 0x00, 0x00, 0x00, 0x00,                    // 122
      0x7B, 0x00, 0x00, 0x00, 0x00, 0x00,              // 123
      0xD2, 5, 3, 7, 9, 0, 5, 0, 5, 3, 7, 9, 0, 6, 0, 1,        // 210
      0xD3, 5, 3, 7, 9, 0, 5, 0, 5, 3, 7, 9, 0, 6, 0, 0, 0, 0, 1,  // 211
      0xD4, 5, 3, 7, 9, 0, 5, 0, 0, 0, 0, 0,           // 212
      0x74, 0x00,              // 116 at 190
      0x06, 0x0C,              // stored sum: offsets 0-191 add up to 0x060C
  }));
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_EQ(Output(),
            "12345;123456;381234;55512;2005-03-07;09:00:05.500;1;2005-03-07;09:16:00.0;900;9;1;"
            "2;123;4660;65535;1;2;7;16;9;3;4;5;1;0;1;0;0;1;0;0;0;1;1;1;0;1;777;0;66051;"
            "10;11;12;13;14;15;16;17;0;258\r\n");
}

// The record loop: a head only gives its line; every record starts from the blank, so
// nothing of a full record survives into the next one, nor into the next buffer.
TEST_F(ConvertBufferTest, EveryRecordStartsBlank) {
  const std::vector<uint8_t> full = testing::RecordBytes({.Length = 0, .Index = 1, .CallId = 10}, {
      0x64, 0x02, 0x12,              // 100: 12
      0x67, 5, 3, 7, 9, 0, 5, 0, 1,  // 103
      0x6D, 0x02, 0x34,              // 109: 34
      0x70, 0x03,                    // 112: cause 3
      0x71, 0, 1, 0, 2, 3, 0, 4, 5,  // 113
      0x74, 0x00, 0x00, 0x00,        // 116 with a wrong sum
  });
  const std::vector<uint8_t> headOnly = testing::RecordBytes({.Index = 2, .CallId = 10});
  std::vector<uint8_t> bytes = full;
  bytes.insert(bytes.end(), headOnly.begin(), headOnly.end());
  Load(bytes);
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  Load(headOnly);
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(Output(),
            "1;10;;12;;;0;2005-03-07;09:00:05.0;0;0;0;3;34;1;2;N;N;3;4;5;0;0;0;0;0;0;0;0;0;0;0;"
            "0;0;0;0;0;0;;1;0;0;0;0;0;0;0;0;0;1;0\r\n" +
                BlankLine(2, 10) + BlankLine(2, 10));
  EXPECT_EQ(state.Counting.LineCounter, 4);
}

// Lines go behind what the file held before the load, and the files of one load follow each
// other in the order they were converted; LineCounter runs on over the whole load.
TEST_F(ConvertBufferTest, AppendsBehindEarlierText) {
  files.Files["out/05032006_1.txt"] = "old line\r\n";
  Load(ThreeHeads());
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  std::vector<uint8_t> first = ThreeHeads();
  first.resize(16);
  Load(first);
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(Output(), "old line\r\n" + BlankLine(1, 10) + BlankLine(2, 10) + BlankLine(3, 10) +
                          BlankLine(1, 10));
  EXPECT_EQ(state.Counting.LineCounter, 5);
}

// The same on the real file system: an existing file is appended to, never replaced, and an
// empty AMA file still creates its (empty) output file.
TEST_F(ConvertBufferTest, RealFilesAppendAndEmptyBufferCreates) {
  testing::TempDir dir;
  state.Seams.Output = &FileSystemOutput();
  state.Settings.DestDir = dir.Prefix();
  Load({});
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "05032006_1.txt"));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "05032006_1.txt"), 0u);
  dir.Write("05032006_1.txt", "old line\r\n");
  Load(ThreeHeads());
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(dir.Read("05032006_1.txt"),
            "old line\r\n" + BlankLine(1, 10) + BlankLine(2, 10) + BlankLine(3, 10));
  EXPECT_EQ(state.Counting.LineCounter, 4);
}

// Without a buffer the run opens nothing and shows nothing; an empty buffer opens (creates)
// the file and writes no line.
TEST_F(ConvertBufferTest, NoBufferOpensNothing) {
  state.Decoding.DataBuffer.reset();
  state.Decoding.DataSize = 0;
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_TRUE(files.Files.empty());
  EXPECT_TRUE(ui.Events.empty());

  state.Switches.SingleFileMode = true;
  state.Counting.SingleFileBaseName = "a";
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_TRUE(files.Files.empty());
  EXPECT_EQ(ui.Events, (std::vector<std::string>{"progress-min: 0", "progress-max: 0"}));
  EXPECT_EQ(state.Counting.OutputBaseName, "05032006_1");  // no name settled

  Load({});
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  ASSERT_EQ(files.Files.count("out/a.txt"), 1u);
  EXPECT_EQ(files.Files["out/a.txt"], "");
  EXPECT_EQ(state.Counting.LineCounter, 1);
}

// Fewer than 16 bytes behind the last record make no line; 16 make one more.
TEST_F(ConvertBufferTest, TrailingBytesShorterThanAHead) {
  for (int trailing = 0; trailing <= 17; ++trailing) {
    SCOPED_TRACE(trailing);
    files.Files.clear();
    std::vector<uint8_t> bytes = ThreeHeads();
    bytes.resize(16 + static_cast<size_t>(trailing));  // record 1, then part of record 2
    Load(bytes);
    ASSERT_TRUE(ConvertBuffer(state, ui).ok());
    std::string expected = BlankLine(1, 10);
    if (trailing >= 16) expected += BlankLine(2, 10);
    EXPECT_EQ(Output(), expected);
  }
  EXPECT_TRUE(ui.Messages.empty());
}

// A Ui whose window events ask the run to stop once `stopAt` lines are written, as closing
// the window during a load does.
class StoppingUi : public testing::RecordingUi {
 public:
  void ProcessPendingEvents() override {
    testing::RecordingUi::ProcessPendingEvents();
    if (state->Counting.LineCounter - 1 == stopAt) state->StopRequested = true;
  }
  RunState* state = nullptr;
  int stopAt = 0;
};

// The stop ends the run between two records: the lines written before it are whole and no
// record after it is converted, whatever the size of the output's buffer.
TEST_F(ConvertBufferTest, StopEndsTheRunBetweenRecords) {
  state.Threads.Jobs = 1;  // on several threads the run stops between chunks (parallel_convert_test)
  const std::string all = BlankLine(1, 10) + BlankLine(2, 10) + BlankLine(3, 10);
  for (int stopAt : {1, 2}) {
    for (size_t bufferSize : {size_t{7}, state.Seams.OutputBufferSize}) {
      SCOPED_TRACE("stop at " + std::to_string(stopAt) + ", buffer " + std::to_string(bufferSize));
      files.Files.clear();
      ResetRunCounters(state);
      state.StopRequested = false;
      state.Seams.OutputBufferSize = bufferSize;
      StoppingUi stopping;
      stopping.state = &state;
      stopping.stopAt = stopAt;
      Load(ThreeHeads());
      ASSERT_TRUE(ConvertBuffer(state, stopping).ok());
      EXPECT_EQ(Output(), all.substr(0, BlankLine(1, 10).size() * static_cast<size_t>(stopAt)));
      EXPECT_EQ(state.Counting.LineCounter, stopAt + 1);
      EXPECT_TRUE(stopping.Messages.empty());
    }
  }
}

// Single-file mode drives the progress bar from 0 to DataSize by the records' ends and sets
// the caption; it leaves the bar at maximum 0 and position 0. A batch run touches neither.
TEST_F(ConvertBufferTest, ProgressAndCaptionOfSingleFileMode) {
  state.Threads.Jobs = 1;
  Load(ThreeHeads());
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_TRUE(ui.Events.empty());

  state.Switches.SingleFileMode = true;
  state.Counting.SingleFileBaseName = "a";
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(ui.Events, (std::vector<std::string>{
                           "progress-min: 0",
                           "progress-max: 48",
                           "caption: Распаковка *.АМА записей . Ожидайте...",
                           "progress: 16",
                           "progress: 32",
                           "progress: 48",
                           "progress: 0",
                           "progress-max: 0",
                       }));

  // On several threads the bar moves once per chunk written, here chunks of two records.
  state.Threads.Jobs = 3;
  state.Threads.ChunkRecords = 2;
  ui.Events.clear();
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(ui.Events, (std::vector<std::string>{
                           "progress-min: 0",
                           "progress-max: 48",
                           "caption: Распаковка *.АМА записей . Ожидайте...",
                           "progress: 32",
                           "progress: 48",
                           "progress: 0",
                           "progress-max: 0",
                       }));
}

// A byte that is no identifier in the middle of the data: the records before it keep their
// lines, its own record gets its line, and the next head is read from that very byte.
TEST_F(ConvertBufferTest, UnknownIdentifierStartsTheNextHead) {
  std::vector<uint8_t> bytes;
  testing::AppendRecord(bytes, {.Index = 1, .CallId = 10});  // at 0
  testing::AppendRecord(bytes, {.Index = 2, .CallId = 10},   // at 16
                        {0x6A, 0x05});                       // 106 at 32
  // 1 at 34: no identifier, so the head of a record at 34.
  testing::AppendRecord(bytes, {.Type = 1, .Index = 3, .CallId = 10});
  Load(bytes);
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(ui.Messages,
            (std::vector<std::string>{"Ошибка!\rНачало записи: 16\rПозиция сл. поля: 34\r"
                                      "Элемент: 1"}));
  EXPECT_EQ(Output(), BlankLine(1, 10) + BlankLine(2, 10, {{44, "5"}}) + BlankLine(3, 10));
}

// A service record between the last element and the next head adds no line and changes no
// field of its record.
TEST_F(ConvertBufferTest, ServiceRecordChangesNoField) {
  const std::vector<uint8_t> head = testing::RecordBytes({.Index = 1, .CallId = 10});
  const std::vector<uint8_t> service = {
      0xD4, 5, 3, 7, 9, 0, 5, 0x66, 0x67, 0x73, 0x74, 0x70,  // 212; unread bytes like ids
  };
  std::vector<uint8_t> bytes = head;
  bytes.insert(bytes.end(), service.begin(), service.end());
  bytes.insert(bytes.end(), head.begin(), head.end());
  Load(bytes);
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(Output(), BlankLine(1, 10) + BlankLine(1, 10));
  EXPECT_TRUE(ui.Messages.empty());
}

// An output file that cannot be opened is the run's error, naming the file, before anything
// is decoded; an existing file that cannot be opened is left as it is.
TEST_F(ConvertBufferTest, OpenFailureIsAnErrorBeforeDecoding) {
  testing::TempDir dir;
  dir.Write("plain", "a regular file");
  std::filesystem::create_directory(dir.path() / "05032006_1.txt");
  using Kind = Status::Kind;
  struct Case {
    const char* name;
    std::string destDir;
    Kind kind;
    Kind windowsKind;  // what Windows answers instead
  };
  const Case cases[] = {
      {"missing folder", dir.Prefix() + "missing/", Kind::kNotFound, Kind::kNotFound},
      {"path through a regular file", dir.Prefix() + "plain/", Kind::kNotAFolder,
       Kind::kNotFound},
      {"the name is a folder", dir.Prefix(), Kind::kIsAFolder, Kind::kRefused},
  };
  state.Seams.Output = &FileSystemOutput();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.Settings.DestDir = c.destDir;
    Load(ThreeHeads());
    Status status = ConvertBuffer(state, ui);
    ASSERT_FALSE(status.ok());
#ifdef _WIN32
    EXPECT_EQ(status.kind(), c.windowsKind) << status.message();
#else
    EXPECT_EQ(status.kind(), c.kind) << status.message();
#endif
    EXPECT_EQ(status.message().rfind(c.destDir + "05032006_1.txt: ", 0), 0u) << status.message();
    EXPECT_EQ(ui.PendingEventCalls, 0);  // no head was decoded
    EXPECT_EQ(state.Counting.LineCounter, 1);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "05032006_1.txt"));
  EXPECT_EQ(dir.Read("plain"), "a regular file");
  EXPECT_TRUE(ui.Messages.empty());
}

// A file that the system refuses to close is the run's error too.
TEST_F(ConvertBufferTest, CloseFailureIsAnError) {
  files.FailClose = true;
  Load(ThreeHeads());
  EXPECT_FALSE(ConvertBuffer(state, ui).ok());
}

}  // namespace
}  // namespace tarvik
