// tarvik-cli as a scheduler starts it night after night: an output held by another run, a
// day started again (--once, --force), two runs sharing one ledger, nights missed
// (--since-last), and the command-line conventions of a console program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "export/output_name.h"
#include "load/ledger.h"
#include "platform/calendar.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "support/ama_records.h"
#include "support/output_text.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "cli_fixture.h"

namespace tarvik {
namespace {

using testing::HeadOnlyRecords;
using testing::LfLines;
using testing::LineIndexes;
using Lines = std::vector<std::string>;

#ifdef _WIN32
const std::string kSeparatorText = "\\";
#else
const std::string kSeparatorText = "/";
#endif

using NightlyCliTest = testing::CliFixture;

// A run that found its output held by another run waited silently and for ever. It says so
// at once, terminal or not, and gives up after --wait seconds as if the output could not be
// opened; the holder's lines stay as they are.
TEST_F(NightlyCliTest, HeldOutputIsNamedAndGivenUpAfterTheWait) {
  Ama("a20060305.ama", HeadOnlyRecords(2));
  const std::string output = dir.Prefix() + "out/05032006_1.txt";
  std::unique_ptr<OutputSink> holderSink;
  ASSERT_TRUE(FileSystemOutput().OpenForAppend(output, &holderSink).ok());
  ASSERT_TRUE(holderSink->LockExclusive([] { return false; }).ok());
  OutputWriter holder(std::move(holderSink));
  holder.Put("holder's first line");
  ASSERT_TRUE(holder.EndLine().ok());

  for (const char* wait : {"1", "0"}) {
    SCOPED_TRACE(wait);
    const auto start = std::chrono::steady_clock::now();
    testing::ProgramRun run = Run({"--date", "2006-03-05", "--wait", wait});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("Файл " + output + " занят другой загрузкой. Ожидание... (giving up "
                           "after " + std::string(wait) + " s)"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(output + ": still held by another run after " + std::string(wait) +
                           " s of waiting; given up"),
              std::string::npos)
        << run.err;
    EXPECT_LT(took, std::chrono::seconds(60));  // it ends by itself; no timing is measured
  }
  holder.Put("holder's last line");
  ASSERT_TRUE(holder.EndLine().ok());
  ASSERT_TRUE(holder.Close().ok());
  EXPECT_EQ(Out("05032006_1.txt"), "holder's first line\r\nholder's last line\r\n");
}

// Starting a day again appended its lines a second time. With --once each record is written
// once, into the batch's output and into a fixed one (-n) alike; --force writes it again.
TEST_F(NightlyCliTest, OnceWritesEachRecordOnceAndForceAgain) {
  Ama("a20060305.ama", HeadOnlyRecords(2, 1));
  Ama("b20060305.ama", HeadOnlyRecords(1, 3));
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  const Case cases[] = {
      {{"--date", "2006-03-05", "--once"}, "05032006_1.txt"},
      {{"--date", "2006-03-05", "--once", "-n", "Daily"}, "daily.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    testing::ProgramRun first = Run(c.args);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    testing::ProgramRun second = Run(c.args);
    EXPECT_EQ(second.exitCode, 0) << second.err;  // skipping is no fault
    EXPECT_EQ(LineIndexes(Out(c.output)), (Lines{"1", "2", "3"}));
    // A note for each file skipped, naming the file and the output.
    for (const char* name : {"a20060305.ama", "b20060305.ama"}) {
      EXPECT_NE(second.err.find(dir.Prefix() + "ama/" + name), std::string::npos) << second.err;
    }
    EXPECT_NE(second.err.find("skipped: converted into " + dir.Prefix() + "out/" + c.output),
              std::string::npos)
        << second.err;

    std::vector<std::string> forced = c.args;
    forced.push_back("--force");
    EXPECT_EQ(Run(forced).exitCode, 0);
    EXPECT_EQ(LineIndexes(Out(c.output)), (Lines{"1", "2", "3", "1", "2", "3"}));
  }
  EXPECT_EQ(LfLines(Out(std::string(kLedgerFileName))).size(), 8u);  // 2 + 2 for each output

  // The report tells a skipped file from a converted one.
  testing::ProgramRun reported = Run({"--date", "2006-03-05", "--once", "--report", "-"});
  const Lines report = LfLines(reported.out);
  ASSERT_EQ(report.size(), 2u) << reported.out;
  for (const std::string& line : report)
    EXPECT_NE(line.find(",\"skipped\":true}"), std::string::npos) << line;
}

#ifndef _WIN32  // RLIMIT_FSIZE is POSIX
// A file cut short by the largest file size kept the lines it had written, and the run after
// the limit was lifted wrote them again with the whole file. With --once the output is cut
// back to its size before that file: the re-run leaves what one clean run leaves.
TEST_F(NightlyCliTest, OnceRunCutShortAndRunAgainWritesEachLineOnce) {
  Ama("a20060305.ama", HeadOnlyRecords(2, 1));
  Ama("b20060305.ama", HeadOnlyRecords(3, 3));
  ASSERT_EQ(Run({"--date", "2006-03-05", "-n", "clean"}).exitCode, 0);
  const std::string clean = Out("clean.txt");
  const size_t lineSize = clean.find("\r\n") + 2;
  ASSERT_EQ(clean.size(), 5 * lineSize);

  // Room for a's two lines and b's first and a half.
  testing::ProgramRun cut = testing::RunProgram(
      TARVIK_CLI_PATH,
      {"--settings", dir.Prefix() + "Sorvel.ini", "--date", "2006-03-05", "--once"},
      {.Cwd = dir.path(), .FileSizeLimit = 3 * lineSize + lineSize / 2});
  EXPECT_EQ(cut.exitCode, 3) << cut.err;
  // (Its standard error, a file too, is cut at the limit: the note is tried in the load's tests.)
  EXPECT_EQ(Out("05032006_1.txt"), clean.substr(0, 2 * lineSize));

  testing::ProgramRun again = Run({"--date", "2006-03-05", "--once"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(Out("05032006_1.txt"), clean);
}
#endif

// Two runs at once over one destination folder, each with files of its own: every file gets
// its one whole line in the shared ledger, none lost or mixed with another.
TEST_F(NightlyCliTest, TwoRunsShareOneLedgerAndLoseNoEntry) {
  constexpr int kFiles = 40;
  for (const char* folder : {"ama1", "ama2"})
    for (int i = 0; i < kFiles; ++i)
      dir.Write(std::string(folder) + "/f" + std::to_string(i) + "_20060305.ama",
                HeadOnlyRecords(1, static_cast<uint32_t>(i + (folder[3] - '0') * 1000)));
  std::vector<testing::ProgramRun> runs(2);
  std::vector<std::thread> threads;
  for (int k = 0; k < 2; ++k) {
    threads.emplace_back([&, k] {
      runs[k] = Run({"--date", "2006-03-05", "--once", "-s",
                     dir.Prefix() + "ama" + std::to_string(k + 1) + "/", "-n", "day"});
    });
  }
  for (std::thread& t : threads) t.join();
  for (const testing::ProgramRun& run : runs) EXPECT_EQ(run.exitCode, 0) << run.err;

  const Lines ledger = LfLines(Out(std::string(kLedgerFileName)));
  ASSERT_EQ(ledger.size(), 2u * kFiles);
  std::set<std::string> files;
  for (const std::string& line : ledger) {
    // hash, size, output, time, file: five fields, the hash of 32 hex digits.
    ASSERT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;
    EXPECT_EQ(line.find('\t'), 32u) << line;
    EXPECT_NE(line.find("\t16\tday.txt\t"), std::string::npos) << line;
    files.insert(line.substr(line.rfind('\t') + 1));
  }
  EXPECT_EQ(files.size(), 2u * kFiles);
  EXPECT_EQ(LineIndexes(Out("day.txt")).size(), 2u * kFiles);
}

// Two runs of one day at once (a timer's run while an operator starts the day by hand): the
// ledger is held from a file's look-up to its new line, so each file is converted by one of
// them, and every record is written once.
TEST_F(NightlyCliTest, TwoRunsOfOneDayConvertEachFileOnce) {
  // Enough files for the two runs to overlap, whichever starts first.
  constexpr int kFiles = 300;
  for (int i = 0; i < kFiles; ++i)
    Ama('f' + std::to_string(i) + "_20060305.ama",
        HeadOnlyRecords(1, static_cast<uint32_t>(i + 1)));
  std::vector<testing::ProgramRun> runs(2);
  std::vector<std::thread> threads;
  for (int k = 0; k < 2; ++k)
    threads.emplace_back([&, k] { runs[k] = Run({"--date", "2006-03-05", "--once"}); });
  for (std::thread& t : threads) t.join();
  for (const testing::ProgramRun& run : runs) EXPECT_EQ(run.exitCode, 0) << run.err;
  Lines lines = LineIndexes(Out("05032006_1.txt"));
  std::sort(lines.begin(), lines.end());
  Lines expected;
  for (int i = 1; i <= kFiles; ++i) expected.push_back(std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(LfLines(Out(std::string(kLedgerFileName))).size(), size_t{kFiles});
}

// A day missed while the server was off stayed missed. After three missed nights a
// --since-last run converts those three days, each into its own day's output, and a second
// run converts nothing.
TEST_F(NightlyCliTest, SinceLastCatchesUpThreeMissedDaysOnce) {
  const Date today = LocalToday();
  for (int back = 1; back <= 4; ++back) {
    const Date day = AddDays(today, -back);
    Ama('a' + DayText(day) + ".ama", HeadOnlyRecords(1, static_cast<uint32_t>(back)));
  }
  dir.Write("out/" + std::string(kSinceLastFileName),
            IsoDateText(AddDays(today, -4)) + "\t2000-01-01T00:00:00Z\n");

  testing::ProgramRun first = Run({"--since-last", "--once", "-e"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  for (int back = 1; back <= 3; ++back) {
    SCOPED_TRACE(back);
    EXPECT_EQ(LineIndexes(Out(DateStamp(AddDays(today, -back)) + "_1.txt")),
              (Lines{std::to_string(back)}));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" /
                                       (DateStamp(AddDays(today, -4)) + "_1.txt")));
  EXPECT_EQ(LfLines(Out(std::string(kSinceLastFileName))).size(), 4u);

  testing::ProgramRun second = Run({"--since-last", "--once", "-e"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  for (int back = 1; back <= 3; ++back)
    EXPECT_EQ(LineIndexes(Out(DateStamp(AddDays(today, -back)) + "_1.txt")).size(), 1u);
  EXPECT_EQ(LfLines(Out(std::string(kLedgerFileName))).size(), 3u);
}

// Two catching-up runs at once (the timer's run at boot and one started by hand): both read
// the same last day done and converted the missed days twice each. The second waits for the
// first and finds nothing left to do.
TEST_F(NightlyCliTest, TwoCatchingUpRunsConvertTheDaysOnce) {
  const Date today = LocalToday();
  constexpr int kFiles = 100;  // a day: enough for the two runs to overlap
  Lines expected;
  for (int back = 1; back <= 3; ++back) {
    for (int i = 0; i < kFiles; ++i) {
      const uint32_t index = static_cast<uint32_t>(back * 1000 + i);
      Ama('f' + std::to_string(i) + '_' + DayText(AddDays(today, -back)) + ".ama",
          HeadOnlyRecords(1, index));
    }
  }
  dir.Write("out/" + std::string(kSinceLastFileName),
            IsoDateText(AddDays(today, -4)) + "\t2000-01-01T00:00:00Z\n");
  std::vector<testing::ProgramRun> runs(2);
  std::vector<std::thread> threads;
  for (int k = 0; k < 2; ++k)
    threads.emplace_back([&, k] { runs[k] = Run({"--since-last"}); });
  for (std::thread& t : threads) t.join();
  for (const testing::ProgramRun& run : runs) EXPECT_EQ(run.exitCode, 0) << run.err;
  for (int back = 1; back <= 3; ++back) {
    SCOPED_TRACE(back);
    EXPECT_EQ(LineIndexes(Out(DateStamp(AddDays(today, -back)) + "_1.txt")).size(),
              size_t{kFiles});
  }
}

// "-h" converted yesterday's files instead of printing the help; any other argument that is
// no switch was ignored, so a mistyped option ran a conversion too.
TEST_F(NightlyCliTest, HelpAndStrayArguments) {
  Ama('a' + DayText(AddDays(LocalToday(), -1)) + ".ama", HeadOnlyRecords(1));
  for (const char* help : {"-h", "-?", "/?", "--help"}) {
    SCOPED_TRACE(help);
    testing::ProgramRun run = Run({help});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Usage: tarvik-cli", 0), 0u) << run.out;
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-x", "yesterday"}, {"-q"}, {"--", "-h"}}) {
    SCOPED_TRACE(args[0] + " " + args.back());
    testing::ProgramRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("tarvik-cli: unexpected argument \"" + args.back() + "\""),
              std::string::npos)
        << run.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));

  // "--" ends the options: a value may begin with "--".
  std::filesystem::create_directory(dir.path() / "--odd");
  testing::ProgramRun odd = testing::RunProgram(
      TARVIK_CLI_PATH, {"--settings", dir.Prefix() + "Sorvel.ini", "--", "-d", "--odd/"},
      {.Cwd = dir.path()});
  EXPECT_EQ(odd.exitCode, 0) << odd.err;
  EXPECT_EQ(LineIndexes(dir.Read("--odd/" + DateStamp(AddDays(LocalToday(), -1)) + "_1.txt")),
            (Lines{"1"}));
}

// Each message says what it is about: "tarvik-cli:", the day and the AMA file where there is
// one, then the program's own text unchanged.
TEST_F(NightlyCliTest, MessagesNameTheDayAndTheFile) {
  const std::string path = dir.Prefix() + "ama/a20060305.ama";
  Ama("a20060305.ama", HeadOnlyRecords(1) + "\xFF");  // an identifier outside the table
  testing::ProgramRun run = Run({"--date", "2006-03-05", "--days", "2", "-e"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, "tarvik-cli: 2006-03-05: " + path +
                         ": Ошибка!\nНачало записи: 0\nПозиция сл. поля: 16\nЭлемент: 255\n");

  // An AMA folder that is not there is named as such before the day without files.
  testing::ProgramRun gone = Run({"--date", "2006-03-05", "-s", dir.Prefix() + "gone/"});
  EXPECT_EQ(gone.exitCode, 3);
  const std::string goneFolder = AsSwitchGivesIt(dir.Prefix() + "gone/");
  EXPECT_EQ(gone.err.rfind("tarvik-cli: 2006-03-05: " + goneFolder + ": ", 0), 0u) << gone.err;
  EXPECT_NE(gone.err.find("\ntarvik-cli: 2006-03-05: Файлы за "), std::string::npos) << gone.err;

#ifndef _WIN32
  // A size mismatch is followed by the files that could not be read and why.
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "ama" / "b20060305.ama");
  testing::ProgramRun mismatch = Run({"--date", "2006-03-05", "-n", "m"});
  EXPECT_EQ(mismatch.exitCode, 3);
  const std::string unread = dir.Prefix() + "ama/b20060305.ama";
  const size_t box = mismatch.err.find("tarvik-cli: 2006-03-05: Ошибка!\nНайдено:");
  ASSERT_NE(box, std::string::npos) << mismatch.err;
  EXPECT_NE(mismatch.err.find("\ntarvik-cli: 2006-03-05: " + unread + ": ", box),
            std::string::npos)
      << mismatch.err;
#endif
}

// One line at the end, for the journal of a timer.
TEST_F(NightlyCliTest, SummaryLine) {
  Ama("a20060305.ama", HeadOnlyRecords(2, 1) + std::string(HeadOnlyRecords(1, 3)) + "\xFF");
  Ama("a20060306.ama", HeadOnlyRecords(1, 4));
  testing::ProgramRun first =
      Run({"--date", "2006-03-05", "--days", "3", "--once", "--summary", "-e"});
  EXPECT_EQ(first.exitCode, 3);
  // The third day has no files: error.txt, which -e writes instead of a message.
  const std::string expected =
      "tarvik-cli: summary: 3 days, 2 files, 4 records, 4 lines written, 0 files skipped, "
      "1 unknown identifiers, 0 checksum mismatches, 1 output files; a day without files "
      "written to error.txt\n";
  ASSERT_GE(first.err.size(), expected.size());
  EXPECT_EQ(first.err.substr(first.err.size() - expected.size()), expected) << first.err;
  testing::ProgramRun second =
      Run({"--date", "2006-03-05", "--days", "3", "--once", "--summary", "-e"});
  EXPECT_NE(second.err.find("tarvik-cli: summary: 3 days, 0 files, 0 records, 0 lines written, "
                            "2 files skipped, 0 unknown identifiers, 0 checksum mismatches, "
                            "0 output files; a day without files written to error.txt\n"),
            std::string::npos)
      << second.err;
  Ama("a20060307.ama", HeadOnlyRecords(1, 5));
  testing::ProgramRun third = Run({"--date", "2006-03-07", "--summary", "-e"});
  EXPECT_EQ(third.exitCode, 0) << third.err;
  EXPECT_TRUE(third.err.ends_with(" 1 output files\n")) << third.err;
}

// A folder without its final separator is a prefix of the files' names: "-d OUT" writes
// OUTDDMMYYYY_1.txt beside OUT. That stands, but tarvik-cli says so when the prefix names a
// folder, and only then.
TEST_F(NightlyCliTest, FolderWithoutItsSeparatorIsNoted) {
  Ama("a20060305.ama", HeadOnlyRecords(1));
  const std::string out = dir.Prefix() + "out";
  testing::ProgramRun prefix = Run({"--date", "2006-03-05", "-d", out});
  EXPECT_EQ(prefix.exitCode, 0) << prefix.err;
  EXPECT_EQ(prefix.err, "tarvik-cli: the destination folder \"" + AsSwitchGivesIt(out) +
                            "\" names a folder but does not end with \"" + kSeparatorText +
                            "\": the names of the files begin with it, in the folder that holds "
                            "it (end it with \"" + kSeparatorText + "\" for the folder itself)\n");
  EXPECT_EQ(LfLines(dir.Read("out05032006_1.txt")).size(), 1u);

  const std::string ama = dir.Prefix() + "ama";
  testing::ProgramRun source = Run({"--date", "2006-03-05", "-s", ama});
  EXPECT_EQ(source.exitCode, 3);
  EXPECT_EQ(source.err.rfind("tarvik-cli: the AMA folder \"", 0), 0u) << source.err;
  EXPECT_NE(source.err.find("ama\" names a folder but does not end with"), std::string::npos)
      << source.err;
  // --file reads the file it names: the AMA folder plays no part, and is not noted.
  testing::ProgramRun file =
      Run({"--file", dir.Prefix() + "ama/a20060305.ama", "-s", ama, "-d", out + kSeparatorText});
  EXPECT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(file.err, "");

  // A folder given whole, and a prefix that names no folder, are taken as they are, unnoted.
  for (const std::string& folder : {out + kSeparatorText, dir.Prefix() + "out/day-"}) {
    SCOPED_TRACE(folder);
    testing::ProgramRun run = Run({"--date", "2006-03-05", "-d", folder});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(LfLines(dir.Read("out/day-05032006_1.txt")).size(), 1u);
}

#ifndef _WIN32
// The help written to a full disk was reported as success.
TEST_F(NightlyCliTest, HelpThatCannotBeWrittenFails) {
  testing::ProgramRun run = testing::RunProgram(
      "/bin/sh", {"-c", "exec \"$0\" --help >/dev/full", TARVIK_CLI_PATH}, {.Cwd = dir.path()});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("tarvik-cli: standard output: "), std::string::npos) << run.err;
}

// A terminal that knows no control sequences (TERM=dumb, as in an editor's shell) gets the
// messages without a status line.
TEST_F(NightlyCliTest, DumbTerminalGetsNoControlSequences) {
  Ama("a20060305.ama", HeadOnlyRecords(1) + "\xFF");
  const std::vector<std::string> args = {"-c", "TERM=dumb exec \"$0\" \"$@\"", TARVIK_CLI_PATH,
                                         "--settings", dir.Prefix() + "Sorvel.ini", "--date",
                                         "2006-03-05"};
  testing::ProgramRun run = testing::RunProgram(
      "/bin/sh", args, {.Cwd = dir.path(), .CLocale = true, .Terminal = true});
  if (run.exitCode == testing::kCannotRunSo) GTEST_SKIP() << "no pseudo-terminal here";
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Элемент: 255"), std::string::npos) << run.err;
}
#endif

}  // namespace
}  // namespace tarvik
