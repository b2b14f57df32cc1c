// tarvik-cli --report: the validation report of a real run, checked against generated files
// whose damage is known byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "amagen/amagen.h"
#include "support/output_text.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "cli_fixture.h"

namespace tarvik {
namespace {

// A path as a JSON string holds it.
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Eight realistic records; records 2 and 5 (from 0) store a wrong checksum; behind the last
// record an identifier outside the table (99) and four more bytes, too few for a head.
struct DamagedFile {
  std::string bytes;
  int64_t lastRecordStart = 0;
  int64_t unknownAt = 0;
};

DamagedFile MakeDamagedFile() {
  amagen::Options options;
  options.Seed = 20260105;
  options.Records = 8;
  std::vector<amagen::Record> records = amagen::GenerateRecords(options);
  for (int k : {2, 5}) {
    for (amagen::Element& e : records[k].Elements)
      if (e.Id == 116) e.SumError = 1;
  }
  std::vector<uint8_t> bytes;
  DamagedFile file;
  for (const amagen::Record& r : records) {
    file.lastRecordStart = static_cast<int64_t>(bytes.size());
    amagen::AppendRecord(r, &bytes);
  }
  file.unknownAt = static_cast<int64_t>(bytes.size());
  bytes.insert(bytes.end(), {99, 1, 2, 3, 4});
  file.bytes.assign(bytes.begin(), bytes.end());
  return file;
}

using ReportCliTest = testing::CliFixture;

// Each figure must be the run's own: a miscount of lines, a checksum counted per element,
// a tail or an identifier lost would each change the line.
TEST_F(ReportCliTest, FiguresOfAGeneratedFileWithKnownDamage) {
  const DamagedFile damaged = MakeDamagedFile();
  const std::string path = dir.Write("picked/calls.ama", damaged.bytes);
  const std::string expected =
      "{\"file\":" + Json(path) + ",\"size\":" + std::to_string(damaged.bytes.size()) +
      ",\"output\":" + Json(dir.Prefix() + "out/calls.txt") +
      ",\"records\":8,\"lines\":8,\"unknown_elements\":[{\"record_start\":" +
      std::to_string(damaged.lastRecordStart) + ",\"position\":" +
      std::to_string(damaged.unknownAt) +
      ",\"id\":99}],\"unknown_element_count\":1,\"checksum_mismatches\":2,\"trailing_bytes\":5,\"line_failed\":false,"
      "\"error\":null}\n";

  testing::ProgramRun toFile = Run({"--file", path, "--report", dir.Prefix() + "report.jsonl"});
  EXPECT_EQ(toFile.exitCode, 3) << toFile.err;  // the unknown identifier's box was printed
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(dir.Read("report.jsonl"), expected);

  // Standard output takes the same line; the report file is appended to, never replaced.
  testing::ProgramRun toStdout = Run({"--file", path, "--report", "-"});
  EXPECT_EQ(toStdout.out, expected);
  Run({"--file", path, "--report", dir.Prefix() + "report.jsonl"});
  EXPECT_EQ(dir.Read("report.jsonl"), expected + expected);

  // A run that met a full disk left its line cut off: the next run's line went on the same
  // line, and a reader of the report lost it too. It gets a line of its own.
  const std::string torn = expected.substr(0, 40);
  dir.Write("torn.jsonl", torn);
  Run({"--file", path, "--report", dir.Prefix() + "torn.jsonl"});
  EXPECT_EQ(dir.Read("torn.jsonl"), torn + "\n" + expected);
}

// One line per AMA file of a batch, each with its own lines, also for an empty file; a found
// entry that was not converted (a folder, a file too big) says why instead of vanishing.
TEST_F(ReportCliTest, BatchGivesOneLinePerFile) {
  const DamagedFile damaged = MakeDamagedFile();
  dir.Write("ama/a20060305.ama", damaged.bytes);
  dir.Write("ama/b20060305.ama", "");
  std::filesystem::create_directories(dir.path() / "ama" / "c20060305.ama");
  dir.Write("ama/d20060305.ama", "");
  std::filesystem::resize_file(dir.path() / "ama" / "d20060305.ama", uint64_t{3} << 30);
  testing::ProgramRun run = Run({"--date", "2006-03-05", "--report", "-"});
  EXPECT_EQ(run.exitCode, 3) << run.err;
  std::vector<std::string> lines = testing::LfLines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  std::sort(lines.begin(), lines.end());
  EXPECT_NE(lines[0].find("a20060305.ama\",\"size\":" + std::to_string(damaged.bytes.size()) +
                          ",\"output\":" + Json(dir.Prefix() + "out/05032006_1.txt") +
                          ",\"records\":8,\"lines\":8,"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("b20060305.ama\",\"size\":0,"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(",\"records\":0,\"lines\":0,\"unknown_elements\":[],"
                          "\"unknown_element_count\":0,\"checksum_mismatches\":0,\"trailing_bytes\":0,"),
            std::string::npos)
      << lines[1];
  // The folder: the system's error, which names it.
  EXPECT_NE(lines[2].find("c20060305.ama\",\"size\":0,\"output\":null,\"records\":0,"),
            std::string::npos)
      << lines[2];
  EXPECT_EQ(lines[2].find(",\"error\":null}"), std::string::npos) << lines[2];
  // The file too big: the text of its box.
  EXPECT_NE(lines[3].find("d20060305.ama\",\"size\":3221225472,\"output\":null,"),
            std::string::npos)
      << lines[3];
  EXPECT_NE(lines[3].find("(3221225472 байт)"), std::string::npos) << lines[3];
}

// A report that cannot be written is found out before anything is converted.
TEST_F(ReportCliTest, UnwritableReportEndsBeforeTheRun) {
  const std::string path = dir.Write("picked/calls.ama", MakeDamagedFile().bytes);
  dir.Write("plain", "x");
  testing::ProgramRun run = Run({"--file", path, "--report", dir.Prefix() + "plain/r.jsonl"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(dir.Prefix() + "plain/r.jsonl"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "calls.txt"));
}

}  // namespace
}  // namespace tarvik
