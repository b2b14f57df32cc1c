// tarvik-cli on badly damaged files, whose records each raise a box: the messages go out in
// few writes, a reader of them that goes away stops nothing, and the report stays small.
#include <gtest/gtest.h>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#ifndef RUNNING_ON_VALGRIND
#define RUNNING_ON_VALGRIND 0
#endif

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/ama_records.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "cli_fixture.h"

namespace tarvik {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

using StreamsCliTest = testing::CliFixture;

// `tarvik-cli ... 2>&1 | head -n 1`: the reader ends after one line. The program used to die
// of SIGPIPE at its next box, leaving its output empty. Now a lost message stream costs
// nothing but the messages; only a lost report makes the run an error.
TEST_F(StreamsCliTest, ReaderThatGoesAwayStopsNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "no shell pipe here; a broken pipe raises no signal on Windows";
#else
  // Three files of 1,000 boxes each, about 85 KB of text a file: more than a pipe holds.
  for (const char* name : {"a20060305.ama", "b20060305.ama", "c20060305.ama"})
    dir.Write(std::string("ama/") + name, testing::UnknownAfterEveryHead(1001));
  const std::string output = dir.Prefix() + "out/05032006_1.txt";
  testing::ProgramRun whole = Run({"--date", "2006-03-05"});
  ASSERT_EQ(whole.exitCode, 3);
  ASSERT_EQ(CountOf(whole.err, "Ошибка!\n"), 3u * 1000);
  const std::string lines = Out("05032006_1.txt");
  ASSERT_EQ(CountOf(lines, "\r\n"), 3u * 1001);

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
  };
  const std::string report = dir.Prefix() + "report.jsonl";
  const Case cases[] = {
      {"messages", {}, 3},
      {"messages, the report to a file", {"--report", report}, 3},
      {"messages and the report", {"--report", "-"}, 1},  // the report was lost
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(output);
    std::filesystem::remove(report);
    std::vector<std::string> args = {
        "-c", "\"$0\" \"$@\" 2>&1 | head -n 1 >/dev/null; exit \"${PIPESTATUS[0]}\"",
        TARVIK_CLI_PATH};
    for (const std::string& a : Args(c.args)) args.push_back(a);
    args.insert(args.end(), {"--date", "2006-03-05"});
    testing::ProgramRun piped = testing::RunProgram("/bin/bash", args, {.Cwd = dir.path()});
    EXPECT_EQ(piped.exitCode, c.exitCode) << piped.err;
    EXPECT_TRUE(Out("05032006_1.txt") == lines) << "the lines differ";
    if (c.args.size() == 2 && c.args[1] == report) {
      EXPECT_EQ(CountOf(dir.Read("report.jsonl"), "\n"), 3u);
    }
  }
#endif
}

// A box per record used to cost a write each: 350,000 for 10 MB of random bytes, which then
// converted ten times slower per megabyte than sound data. The boxes' lines go out together.
TEST_F(StreamsCliTest, MessagesOfRandomBytesTakeFewWrites) {
  if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "too slow under valgrind";
  std::mt19937_64 random(20260105);
  std::string bytes(10'000'000, '\0');
  for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const uint64_t word = random();
    for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<char>(word >> (8 * k));
  }
  const std::string path = dir.Write("random.ama", bytes);
  testing::ProgramRun run = Run({"--file", path});
  EXPECT_EQ(run.exitCode, 3);
  const size_t boxes = CountOf(run.err, "Ошибка!\n");
  EXPECT_GT(boxes, 300'000u);
  if (run.writeCalls < 0) GTEST_SKIP() << "the system counts no writes here";
  // Every write of the run, the output file's too (about 70 of 1 MiB).
  EXPECT_LE(run.writeCalls, 400) << boxes << " boxes, " << run.err.size() << " bytes";
}

// Random bytes hold an unknown identifier every 30 bytes or so. Each used to be listed in the
// file's report line, built whole in memory: this file's line was 55 MB and the run's peak
// 117 MiB. The first 1,000 are listed, all are counted.
TEST_F(StreamsCliTest, ReportOfAMillionUnknownIdentifiersStaysSmall) {
  if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "too slow under valgrind";
  constexpr int kUnknown = 1'000'000;
  const std::string bytes = testing::UnknownAfterEveryHead(kUnknown + 1);
  const std::string path = dir.Write("damaged.ama", bytes);
  // The peak as GNU time gives it, of the program alone. (wait4's figure for a program that
  // this process starts holds this process's own peak: posix_spawn shares the caller's
  // memory until the program is loaded.)
  const bool timed = !kWindows && !kSanitized && std::filesystem::exists("/usr/bin/time");
  std::vector<std::string> args = Args({"--file", path, "--report", dir.Prefix() + "report.jsonl"});
  if (timed) {
    args.insert(args.begin(), {"-f", "%M", "-o", dir.Prefix() + "peak", TARVIK_CLI_PATH});
  }
  testing::ProgramRun run =
      testing::RunProgram(timed ? "/usr/bin/time" : TARVIK_CLI_PATH, args, {.Cwd = dir.path()});
  EXPECT_EQ(run.exitCode, 3);
  const std::string report = dir.Read("report.jsonl");
  EXPECT_LT(report.size(), 64u << 10);
  EXPECT_EQ(CountOf(report, "{\"record_start\":"), 1000u);
  EXPECT_NE(report.find("\"unknown_element_count\":" + std::to_string(kUnknown) + ","),
            std::string::npos);
  EXPECT_EQ(CountOf(Out("damaged.txt"), "\r\n"), size_t{kUnknown} + 1);
  // The bound of every conversion: the input and 64 MiB (unless a sanitizer adds memory of
  // its own).
  if (timed) {
    // "Command exited with non-zero status 3", then the peak in KiB.
    const std::string text = dir.Read("peak");
    const int64_t peak = std::stoll(text.substr(text.rfind('\n', text.size() - 2) + 1)) << 10;
    EXPECT_LE(peak, static_cast<int64_t>(bytes.size()) + (int64_t{64} << 20));
  }
}

}  // namespace
}  // namespace tarvik
