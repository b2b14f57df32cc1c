// The validation report: figures gathered by the conversion run itself, and their JSON line.
#include "export/report.h"

#include <gtest/gtest.h>

#include "export/convert.h"
#include "export/run_state.h"
#include "platform/output_file.h"
#include "support/ama_buffer.h"
#include "support/ama_records.h"
#include "support/output_text.h"
#include "support/recording_ui.h"
#include "support/test_run_state.h"

namespace tarvik {
namespace {

class RecordingObserver : public ConversionObserver {
 public:
  void ConversionDone(const ConversionStatistics& run) override { Runs.push_back(run); }
  std::vector<ConversionStatistics> Runs;
};

// Three records with known damage and a short tail.
const std::vector<uint8_t> kDamaged = [] {
  std::vector<uint8_t> bytes;
  // Record at 0, its checksum right.
  testing::AppendRecord(bytes, {.Length = 20, .Index = 1, .CallId = 2}, {
      0x74, 0x00,  // 116, byte 1
      0x53, 0x00,  // stored sum: words C800+1400+0100+0200+7400 = 5300
  });
  // Record at 20, its checksum wrong.
  testing::AppendRecord(bytes, {.Length = 20, .Index = 2, .CallId = 2}, {
      0x74, 0x00,  // 116, byte 1
      0x00, 0x00,  // stored sum 0: does not match
  });
  // Record at 40, an identifier outside the table at 56.
  testing::AppendRecord(bytes, {.Length = 20, .Index = 3, .CallId = 2}, {
      0x63,                    // 99: no element; decoding goes on with a head from here
      0x01, 0x02, 0x03, 0x04,  // 5 bytes from 56 to the end: too few for a head
  });
  return bytes;
}();

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.Seams.Output = &files;
    state.Settings = {.DestDir = "out/"};
    state.Counting.OutputBaseName = "05032006_1";
    state.Seams.Observer = &observer;
    ResetRunCounters(state);
  }
  void Load(const std::vector<uint8_t>& bytes, const std::string& path) {
    testing::LoadBuffer(state.Decoding, bytes);
    state.Counting.DataPath = path;
  }

  testing::TestRunState state;
  MemoryOutput files;
  testing::RecordingUi ui;
  RecordingObserver observer;
};

// The figures must be those of the run that wrote the lines, not of a second walk.
TEST_F(ReportTest, DamagedFileGivesItsKnownFigures) {
  Load(kDamaged, "ama/damaged.ama");
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  ASSERT_EQ(observer.Runs.size(), 1u);
  const ConversionStatistics& run = observer.Runs[0];
  EXPECT_EQ(run.SourcePath, "ama/damaged.ama");
  EXPECT_EQ(run.SourceSize, 61);
  EXPECT_EQ(run.OutputPath, "out/05032006_1.txt");
  EXPECT_EQ(run.RecordsWalked, 3);
  EXPECT_EQ(run.LinesWritten, 3);
  ASSERT_EQ(run.UnknownElements.size(), 1u);
  EXPECT_EQ(run.UnknownElements[0].RecordStart, 40);
  EXPECT_EQ(run.UnknownElements[0].Position, 56);
  EXPECT_EQ(run.UnknownElements[0].Id, 99);
  EXPECT_EQ(run.UnknownElementCount, 1);
  EXPECT_EQ(run.ChecksumMismatches, 1);
  EXPECT_EQ(run.TrailingBytes, 5);
  EXPECT_FALSE(run.LineFailed);
  EXPECT_EQ(run.Error, "");
  // The box for the unknown identifier is still shown: the report adds to it.
  EXPECT_EQ(ui.Messages.size(), 1u);
}

// Lines are counted per run: the LineCounter of a load runs on over all its files.
TEST_F(ReportTest, EachRunOfALoadCountsOnlyItsOwnLines) {
  Load(kDamaged, "ama/first.ama");
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  Load(std::vector<uint8_t>(kDamaged.begin(), kDamaged.begin() + 20), "ama/second.ama");
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  ASSERT_EQ(observer.Runs.size(), 2u);
  EXPECT_EQ(observer.Runs[1].SourcePath, "ama/second.ama");
  EXPECT_EQ(observer.Runs[1].LinesWritten, 1);
  EXPECT_EQ(observer.Runs[1].RecordsWalked, 1);
  EXPECT_EQ(observer.Runs[1].ChecksumMismatches, 0);
  EXPECT_EQ(observer.Runs[1].TrailingBytes, 0);
  EXPECT_TRUE(observer.Runs[1].UnknownElements.empty());
}

// A last record cut off by the end of the file used to be reported with a negative count of
// bytes behind it (the data's end minus where the record's chain ended, past it).
TEST_F(ReportTest, RecordCutOffByTheEndLeavesNoTrailingBytes) {
  // The first record of kDamaged without the last two bytes of its element 116.
  Load(std::vector<uint8_t>(kDamaged.begin(), kDamaged.begin() + 18), "ama/cut.ama");
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  ASSERT_EQ(observer.Runs.size(), 1u);
  EXPECT_EQ(observer.Runs[0].RecordsWalked, 1);
  EXPECT_EQ(observer.Runs[0].TrailingBytes, 0);
}

// Random bytes hold an unknown identifier every 30 bytes or so: listing them all made the
// figures of a large damaged file several times its size. The first ones are listed, all
// are counted.
TEST_F(ReportTest, ListsTheFirstUnknownIdentifiersAndCountsAll) {
  constexpr size_t kUnknown = kListedUnknownElements + 5;
  const std::string records = testing::UnknownAfterEveryHead(static_cast<int>(kUnknown) + 1);
  const std::vector<uint8_t> bytes(records.begin(), records.end());
  Load(bytes, "ama/random.ama");
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());
  ASSERT_EQ(observer.Runs.size(), 1u);
  const ConversionStatistics& run = observer.Runs[0];
  EXPECT_EQ(run.RecordsWalked, static_cast<int64_t>(kUnknown + 1));
  EXPECT_EQ(run.UnknownElementCount, static_cast<int64_t>(kUnknown));
  EXPECT_EQ(ui.Messages.size(), kUnknown);  // every one still has its box
  ASSERT_EQ(run.UnknownElements.size(), kListedUnknownElements);
  const UnknownElement& last = run.UnknownElements.back();
  EXPECT_EQ(last.RecordStart, 16 * int64_t{kListedUnknownElements - 1});
  EXPECT_EQ(last.Position, 16 * int64_t{kListedUnknownElements});
  EXPECT_EQ(last.Id, 0xFF);
}

// A refused write and an output that cannot be opened are reported too, not dropped. Lines
// go to the sink at the close of the run here (the buffer is larger than the data).
TEST_F(ReportTest, FailuresOfTheOutputAreReported) {
  struct Case {
    const char* name;
    int64_t failAfterBytes;
    bool failOpen;
    int64_t records;
    bool lineFailed;
    bool error;
  };
  const Case cases[] = {
      {"no byte taken", 0, false, 3, true, false},
      {"one line and a part taken", 200, false, 3, true, false},
      {"output not opened", -1, true, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    observer.Runs.clear();
    files = MemoryOutput();
    files.FailAfterBytes = c.failAfterBytes;
    files.FailOpen = c.failOpen;
    ResetRunCounters(state);
    Load(kDamaged, "ama/damaged.ama");
    EXPECT_EQ(ConvertBuffer(state, ui).ok(), !c.error);
    ASSERT_EQ(observer.Runs.size(), 1u);
    const ConversionStatistics& run = observer.Runs[0];
    EXPECT_EQ(run.RecordsWalked, c.records);
    const std::string& text = files.Files["out/05032006_1.txt"];
    EXPECT_EQ(run.LinesWritten, testing::CountLines(text));
    EXPECT_EQ(run.LineFailed, c.lineFailed);
    EXPECT_EQ(run.Error.empty(), !c.error);
  }
}

TEST(ReportLineTest, WritesEveryFigureAsJson) {
  ConversionStatistics run;
  run.SourcePath = "/ama/a.ama";
  run.SourceSize = 61;
  run.OutputPath = "/out/05032006_1.txt";
  run.RecordsWalked = 3;
  run.LinesWritten = 3;
  run.UnknownElements = {{40, 56, 99}, {70, 71, 0}};
  run.UnknownElementCount = 1234;  // more than listed
  run.ChecksumMismatches = 1;
  run.TrailingBytes = 5;
  EXPECT_EQ(ReportLine(run),
            "{\"file\":\"/ama/a.ama\",\"size\":61,\"output\":\"/out/05032006_1.txt\","
            "\"records\":3,\"lines\":3,\"unknown_elements\":[{\"record_start\":40,"
            "\"position\":56,\"id\":99},{\"record_start\":70,\"position\":71,\"id\":0}],"
            "\"unknown_element_count\":1234,\"checksum_mismatches\":1,\"trailing_bytes\":5,\"line_failed\":false,"
            "\"error\":null}\n");
}

// A file name may hold any bytes; the line must stay valid JSON in UTF-8.
TEST(ReportLineTest, EscapesTextsAndReplacesBytesThatAreNotUtf8) {
  struct Case {
    const char* name;
    std::string path;
    std::string json;
  };
  const Case cases[] = {
      {"quote and backslash", "C:\\ama\\\"x\".ama", "\"C:\\\\ama\\\\\\\"x\\\".ama\""},
      {"control characters", "a\tb\r\n\x01", "\"a\\u0009b\\u000d\\u000a\\u0001\""},
      {"Cyrillic kept", "\xD0\xB0.ama", "\"\xD0\xB0.ama\""},
      {"CP1251 byte", "\xE0.ama", "\"\\ufffd.ama\""},
      {"cut sequence at the end", "a\xD0", "\"a\\ufffd\""},
      {"overlong slash", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
      {"surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionStatistics run;
    run.SourcePath = c.path;
    run.Error = "no room";
    run.LineFailed = true;
    const std::string line = ReportLine(run);
    EXPECT_EQ(line.substr(0, 8 + c.json.size()), "{\"file\":" + c.json);
    EXPECT_NE(line.find(",\"line_failed\":true,\"error\":\"no room\"}\n"), std::string::npos);
  }
}

// Lines already written stay when the report's own file refuses more.
TEST(ReportWriterTest, KeepsEarlierLinesAndReportsARefusedWrite) {
  MemoryOutput files;
  std::unique_ptr<OutputSink> sink;
  ASSERT_TRUE(files.OpenForAppend("report.jsonl", &sink).ok());
  ConversionStatistics run;
  run.SourcePath = "a.ama";
  const std::string line = ReportLine(run);
  files.FailAfterBytes = static_cast<int64_t>(line.size()) + 3;
  ReportWriter writer(std::move(sink));
  writer.ConversionDone(run);
  writer.ConversionDone(run);
  writer.ConversionDone(run);
  EXPECT_FALSE(writer.Close().ok());
  EXPECT_EQ(files.Files["report.jsonl"], line + line.substr(0, 3));
}

}  // namespace
}  // namespace tarvik
