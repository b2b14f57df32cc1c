// A full disk (or a file at its size limit) during a conversion run: the file keeps only its
// whole lines, the counts count only those, the user is told once, and the run returns.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "amagen/amagen.h"
#include "export/convert.h"
#include "export/export_line.h"
#include "export/run_state.h"
#include "platform/output_file.h"
#include "support/ama_buffer.h"
#include "support/ama_records.h"
#include "support/convert_bytes.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/test_run_state.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace tarvik {
namespace {

const char kPath[] = "out/05032006_1.txt";

// Five records of a head only whose calling numbers have 0, 3, 6, 9 and 12 digits, so that
// their lines differ in length and a limit can fall anywhere inside or between them.
std::vector<uint8_t> FiveRecords() {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < 5; ++i) {
    const uint8_t digits = static_cast<uint8_t>(3 * i);
    testing::AppendRecord(bytes, {.Index = i, .CallId = 10, .DigitLengths = digits},
                          std::vector<uint8_t>((digits + 1) / 2, 0x47));  // 4 7 4 7 ...
  }
  return bytes;
}

class WriteFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.Settings = {.DestDir = "out/", .Delimiter = ';', .NullText = "N"};
    state.Counting.OutputBaseName = "05032006_1";
  }

  // Converts `bytes` into a fresh in-memory file holding `before`, with the disk taking
  // `limit` bytes (-1: no limit) and the writer's buffer `bufferSize` bytes.
  Status Convert(const std::vector<uint8_t>& bytes, int64_t limit, size_t bufferSize,
                 const std::string& before = "") {
    files = MemoryOutput();
    files.Files[kPath] = before;
    files.FailAfterBytes = limit;
    state.Seams.Output = &files;
    state.Seams.OutputBufferSize = bufferSize;
    ui = testing::RecordingUi();
    ResetRunCounters(state);
    testing::LoadBuffer(state.Decoding, bytes);
    return ConvertBuffer(state, ui);
  }

  testing::TestRunState state;
  MemoryOutput files;
  testing::RecordingUi ui;
};

// The limit swept over every byte of the output, for a writer that hands over every line at
// once, one that flushes a few lines at a time, and one that writes only at the close: the
// refusal lands inside lines, at line ends, inside a flush and at the close. A partial line
// used to stay at the end of the file, and lines still in the buffer used to be counted.
TEST_F(WriteFailureTest, FileKeepsItsWholeLinesWhereverTheDiskFills) {
  const std::string before = "old text\r\n";  // never cut into
  ASSERT_TRUE(Convert(FiveRecords(), -1, OutputWriter::kBufferSize, before).ok());
  const std::string reference = files.Files[kPath].substr(before.size());
  std::vector<size_t> lineEnds;
  for (size_t at = reference.find("\r\n"); at != std::string::npos;
       at = reference.find("\r\n", at + 2)) {
    lineEnds.push_back(at + 2);
  }
  ASSERT_EQ(lineEnds.size(), 5u);

  for (size_t bufferSize : {size_t{0}, size_t{150}, OutputWriter::kBufferSize}) {
    for (int64_t limit = 0; limit <= static_cast<int64_t>(reference.size()) + 1; ++limit) {
      SCOPED_TRACE(::testing::Message() << "buffer " << bufferSize << ", limit " << limit);
      ASSERT_TRUE(Convert(FiveRecords(), limit, bufferSize, before).ok());
      size_t whole = 0;
      while (whole < lineEnds.size() && lineEnds[whole] <= static_cast<size_t>(limit)) ++whole;
      const size_t keptBytes = whole ? lineEnds[whole - 1] : 0;
      EXPECT_EQ(files.Files[kPath], before + reference.substr(0, keptBytes));
      EXPECT_EQ(state.Counting.LineCounter, 1 + static_cast<int32_t>(whole));
      if (limit >= static_cast<int64_t>(reference.size())) {
        EXPECT_TRUE(ui.Messages.empty());
      } else {
        EXPECT_EQ(ui.Messages,
                  std::vector<std::string>{
                      "Ошибка! Достигнут максимальный размер файла! Записей : " +
                      std::to_string(whole)});
      }
    }
  }
}

// The same sweep on both record loops, over a damaged file whose boxes for unknown
// identifiers fall between its lines: on several threads the disk must be met at the same
// line, the same boxes come before the failure box, and the file, the counts and the report's
// figures must be those of the loop on one thread, whatever the chunks and the buffer.
TEST(WriteFailureSweepTest, ParallelLoopFailsWhereTheLoopOnOneThreadFails) {
  amagen::Options options;
  options.Mix = amagen::MixKind::kEvery;
  options.Damage = amagen::DamageKind::kUnknownId;
  options.Records = 8;
  options.Seed = 4;
  const std::vector<uint8_t> bytes = amagen::Generate(options).Bytes;
  const size_t total = testing::ConvertOnce(bytes, testing::RunSetup()).Output.size();
  struct Case {
    size_t BufferSize;
    int ChunkRecords;
  };
  for (const Case& c : {Case{1, 4}, Case{700, 2}, Case{OutputWriter::kBufferSize, 3}}) {
    for (int64_t limit = 0; limit <= static_cast<int64_t>(total); ++limit) {
      SCOPED_TRACE(::testing::Message() << "buffer " << c.BufferSize << ", chunks of "
                                        << c.ChunkRecords << ", limit " << limit);
      testing::RunSetup setup;
      setup.BufferSize = c.BufferSize;
      setup.FailAfterBytes = limit;
      const testing::RunOutcome one = testing::ConvertOnce(bytes, setup);
      setup.Jobs = 3;
      setup.ChunkRecords = c.ChunkRecords;
      ASSERT_EQ(testing::ConvertOnce(bytes, setup), one);
    }
  }
}

// The number in the message counts the lines of the whole load, over its earlier runs; each
// later run opens the file again and tries anew; and after a failed line the next buffer
// still starts from the blank record.
TEST_F(WriteFailureTest, LaterRunsOfTheLoad) {
  const std::vector<uint8_t> full = testing::RecordBytes({.Index = 7, .CallId = 10}, {
      0x64, 0x02, 0x12,        // 100: 12
      0x6D, 0x02, 0x34,        // 109: 34
      0x74, 0x00, 0x00, 0x00,  // 116 with a wrong sum
  });
  const std::vector<uint8_t> headOnly = testing::RecordBytes({.Index = 8, .CallId = 10});
  // Run 1 writes its five lines whole; run 2 meets the full disk inside its second line.
  ASSERT_TRUE(Convert(FiveRecords(), -1, 0).ok());
  const std::string firstRun = files.Files[kPath];
  const std::string line0 = firstRun.substr(0, firstRun.find("\r\n") + 2);
  files.FailAfterBytes = files.BytesTaken + static_cast<int64_t>(line0.size()) + 3;
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  const std::string message = "Ошибка! Достигнут максимальный размер файла! Записей : ";
  EXPECT_EQ(ui.Messages, std::vector<std::string>{message + "6"});
  EXPECT_EQ(files.Files[kPath], firstRun + line0);

  // Run 3 fails at its first line again and says so again, with the same count.
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(ui.Messages, (std::vector<std::string>{message + "6", message + "6"}));

  // A little room again: the record of 100, 109 and 116 fails inside its line, and the head
  // of the next buffer, with all the room it needs, is blank all the same.
  files.FailAfterBytes = files.BytesTaken + 10;
  testing::LoadBuffer(state.Decoding, full);
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(ui.Messages.size(), 3u);
  files.FailAfterBytes = -1;
  testing::LoadBuffer(state.Decoding, headOnly);
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(files.Files[kPath],
            firstRun + line0 +
                "8;10;;N;;;0;N;N;0;0;0;0;;N;N;N;N;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;;"
                "0;0;0;0;0;0;0;0;0;0;0;0\r\n");
  EXPECT_EQ(state.Counting.LineCounter, 1 + 5 + 1 + 1);
  EXPECT_EQ(ui.Messages.size(), 3u);
}

// The real file system: the output is a symlink to /dev/full, which refuses every byte. The
// run tells the user once that no line was written and returns normally, whether the refusal
// comes at the first line or at the close.
TEST_F(WriteFailureTest, DevFull) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  testing::TempDir dir;
  std::filesystem::create_symlink("/dev/full", dir.path() / "05032006_1.txt");
  for (size_t bufferSize : {size_t{0}, OutputWriter::kBufferSize}) {
    SCOPED_TRACE(bufferSize);
    ui = testing::RecordingUi();
    state.Seams.Output = &FileSystemOutput();
    state.Seams.OutputBufferSize = bufferSize;
    state.Settings.DestDir = dir.Prefix();
    ResetRunCounters(state);
    testing::LoadBuffer(state.Decoding, FiveRecords());
    EXPECT_TRUE(ConvertBuffer(state, ui).ok());
    EXPECT_EQ(ui.Messages, std::vector<std::string>{
                               "Ошибка! Достигнут максимальный размер файла! Записей : 0"});
    EXPECT_EQ(state.Counting.LineCounter, 1);
  }
}

#ifndef _WIN32  // RLIMIT_FSIZE is POSIX
// The real file system at its largest file size (RLIMIT_FSIZE): the disk takes part of a
// line and then refuses, so the file itself must be cut back to its last whole line, behind
// the text it held before the run.
TEST_F(WriteFailureTest, FileSizeLimitCutsTheRealFileBack) {
  testing::TempDir dir;
  const std::string before = "old text\r\n";
  state.Seams.Output = &FileSystemOutput();
  state.Settings.DestDir = dir.Prefix();
  dir.Write("05032006_1.txt", before);
  ResetRunCounters(state);
  testing::LoadBuffer(state.Decoding, FiveRecords());
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  const std::string reference = dir.Read("05032006_1.txt").substr(before.size());
  const size_t firstEnd = reference.find("\r\n") + 2;
  const size_t secondEnd = reference.find("\r\n", firstEnd) + 2;

  struct Case {
    const char* name;
    size_t bufferSize;
    size_t limit;  // bytes of the output behind `before`
    size_t kept;
  };
  const Case cases[] = {
      {"inside the second line, line by line", 0, secondEnd - 4, firstEnd},
      {"inside the second line, at the close", OutputWriter::kBufferSize, secondEnd - 4,
       firstEnd},
      {"at the end of the second line", 0, secondEnd, secondEnd},
      {"inside the first line", OutputWriter::kBufferSize, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("05032006_1.txt", before);
    ui = testing::RecordingUi();
    state.Seams.OutputBufferSize = c.bufferSize;
    ResetRunCounters(state);
    testing::LoadBuffer(state.Decoding, FiveRecords());

    // Nothing may print while the limit stands: a log file of this process may be long.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = before.size() + c.limit;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    const Status status = ConvertBuffer(state, ui);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(dir.Read("05032006_1.txt"), before + reference.substr(0, c.kept));
    const int64_t lines = c.kept == 0 ? 0 : c.kept == firstEnd ? 1 : 2;
    EXPECT_EQ(state.Counting.LineCounter, 1 + lines);
    EXPECT_EQ(ui.Messages, std::vector<std::string>{
                               "Ошибка! Достигнут максимальный размер файла! Записей : " +
                               std::to_string(lines)});
  }
}
#endif

}  // namespace
}  // namespace tarvik
