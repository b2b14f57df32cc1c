// End-to-end tests of tarvik-cli: each runs the built program in a temporary folder, with
// standard error going to a file (so not to a terminal), and checks its exit status, what it
// printed and the files it left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "export/output_name.h"
#include "platform/calendar.h"
#include "platform/short_date.h"
#include "platform/files.h"
#include "cli_fixture.h"
#include "support/ama_records.h"
#include "support/output_text.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tarvik {
namespace {

using testing::HeadOnlyRecords;
using testing::LineIndexes;
using testing::ProgramRun;
using testing::RunProgram;
using Lines = std::vector<std::string>;

// The programs run in the C locale.
class CliTest : public testing::CliFixture {
 protected:
  CliTest() : CliFixture(/*cLocale=*/true) {}
  // The date as the program shows it: DD.MM.YYYY in the C locale the tests give it; on
  // Windows the user's regional short format, which no environment variable overrides.
  static std::string Short(Date d) {
#ifdef _WIN32
    return LocalShortDate(d);
#else
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.Day, d.Month, d.Year);
    return text;
#endif
  }

  const Date today = LocalToday();
  const Date yesterday = AddDays(LocalToday(), -1);
};

TEST_F(CliTest, ExitAloneConvertsYesterdaysFiles) {
  Ama('x' + DayText(yesterday) + ".ama", HeadOnlyRecords(3));
  Ama('x' + DayText(today) + ".ama", HeadOnlyRecords(1, 9));
  ProgramRun run = Run({"-x"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");  // no status lines when standard error is no terminal
  EXPECT_EQ(LineIndexes(Out(DateStamp(yesterday) + "_1.txt")), (Lines{"1", "2", "3"}));
}

TEST_F(CliTest, TerminalShowsStatusLine) {
  // On a terminal the captions are a status line that each new caption overwrites, and a
  // box's text gets a line of its own.
  Ama("a20060305.ama", HeadOnlyRecords(3));
  testing::ProgramOptions terminal = Here();
  terminal.Terminal = true;
  ProgramRun run = RunProgram(TARVIK_CLI_PATH,
                              {"--settings", dir.Prefix() + "Sorvel.ini", "--date", "2006-03-05",
                               "--days", "2"},
                              terminal);
  if (run.exitCode == testing::kCannotRunSo) GTEST_SKIP() << "no pseudo-terminal here";
  EXPECT_EQ(run.exitCode, 3);
  for (const char* part : {"\rИдет загрузка файлов. Ожидайте...\x1b[K",
                           "\rПоиск и загрузка файлов за 05.03.2006. Ожидайте...",
                           "\r\x1b[Ktarvik-cli: 2006-03-06: Файлы за 06.03.2006 не найдены!\r\n",
                           "\rЗагружено: 3 записей.\x1b[K\r\n"})
    EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.err;
}

TEST_F(CliTest, AllFilesModeNamesTheOutput) {
  Ama("a.ama", HeadOnlyRecords(1, 1));
  Ama("b.AMA", HeadOnlyRecords(1, 2));
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  const Case cases[] = {
      {{"-f"}, DateStamp(today) + ".txt"},
      {{"-f", "-n", "Daily", "-x"}, "daily.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Lines lines = LineIndexes(Out(c.output));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"1", "2"}));
  }
}

TEST_F(CliTest, DayWithoutFilesNeedsAttention) {
  // With "-e": error.txt and nothing printed; without: the box's text on standard error.
  ProgramRun quiet = Run({"-e", "-x"});
  EXPECT_EQ(quiet.exitCode, 3);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(Out("error.txt"), "files for " + Short(yesterday) + " are not found\r\n");

  ProgramRun boxed = Run({"-x"});
  EXPECT_EQ(boxed.exitCode, 3);
  EXPECT_EQ(boxed.err, "tarvik-cli: " + IsoDateText(yesterday) + ": Файлы за " +
                           Short(yesterday) + " не найдены!\n");  // UTF-8
}

// A scheduler starting runs for other days at once: each run makes error.txt afresh under
// the output lock, so the file holds one run's one line. Without the lock one run could
// truncate the file between another's truncation and its write, leaving two or three lines
// in about four rounds of five (OutputLockTest.ErrorFileWaitsForHolder shows the wait).
TEST_F(CliTest, RunsAtOnceLeaveOneErrorLine) {
#ifdef _WIN32
  GTEST_SKIP() << "the runs are started together by a POSIX shell";
#else
  // Eight runs started by one shell, as close together as it can; its status is 0 when
  // every run ended with 3 (error.txt was written).
  const std::string script =
      "pids=; for day in 01 02 03 04 05 06 07 08; do"
      "  \"$0\" \"$@\" --date 2006-03-$day & pids=\"$pids $!\"; done;"
      "status=0; for pid in $pids; do wait $pid; [ $? = 3 ] || status=1; done; exit $status";
  std::vector<std::string> notes;
  for (int day = 1; day <= 8; ++day)
    notes.push_back("files for " + Short(Date{2006, 3, day}) + " are not found\r\n");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove(dir.path() / "out" / "error.txt");
    ProgramRun runs = RunProgram(
        "/bin/sh", {"-c", script, TARVIK_CLI_PATH, "--settings", dir.Prefix() + "Sorvel.ini", "-e"},
        Here());
    EXPECT_EQ(runs.exitCode, 0) << runs.err;
    const std::string error = Out("error.txt");
    EXPECT_NE(std::find(notes.begin(), notes.end(), error), notes.end()) << error;
  }
#endif
}

// "-n error" makes the output error.txt itself: the note of a later day without files goes
// behind the lines of the day before instead of making the file afresh over them.
TEST_F(CliTest, OutputNamedErrorKeepsItsLines) {
  Ama("a20060305.ama", HeadOnlyRecords(2));
  ProgramRun run = Run({"-n", "error", "-e", "--date", "2006-03-05", "--days", "2"});
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_EQ(LineIndexes(Out("error.txt")),
            (Lines{"1", "2", "files for " + Short(Date{2006, 3, 6}) + " are not found"}));
}

TEST_F(CliTest, DateAndDaysAcrossMonthEnd) {
  Ama("a20060131.ama", HeadOnlyRecords(1, 1));
  Ama("a20060201.ama", HeadOnlyRecords(2, 2));
  Ama("a20060202.ama", HeadOnlyRecords(1, 9));
  ProgramRun run = Run({"--date", "2006-01-31", "--days=2"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(LineIndexes(Out("31012006_2.txt")), (Lines{"1", "2", "3"}));
}

TEST_F(CliTest, FileLoadsOneFile) {
  const std::string path = dir.Write("picked/a.b.ama", HeadOnlyRecords(2));
  ProgramRun run = Run({"--file", path});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(LineIndexes(Out("a.txt")), (Lines{"1", "2"}));

  // On Linux "\\" is part of a name: the output is named after all of it up to the ".".
  if (!IsPathSeparator('\\')) {
    const std::string odd = dir.Write("picked/c:\\ama\\x.y.ama", HeadOnlyRecords(1));
    ProgramRun backslash = Run({"--file", odd});
    EXPECT_EQ(backslash.exitCode, 0) << backslash.err;
    EXPECT_EQ(LineIndexes(Out("c:\\ama\\x.txt")), (Lines{"1"}));
  }

  ProgramRun missing = Run({"--file", dir.Prefix() + "none.ama"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find(dir.Prefix() + "none.ama"), std::string::npos) << missing.err;
}

// A day's files are converted in the order of their names, letter case folded as Windows
// lists a folder, whatever order the directory keeps them in: the Linux and the Windows
// builds write the same lines in the same order.
TEST_F(CliTest, DayFilesInNameOrder) {
  const char* names[] = {"x20060305_b.ama", "x20060305_9.ama", "X20060305_A.ama",
                         "x20060305_10.ama", "x20060305_2.ama"};
  // By name: _10, _2, _9, _A, _b; each file's one record is numbered by its place.
  const uint32_t place[] = {5, 3, 4, 1, 2};
  for (int i = 0; i < 5; ++i) Ama(names[i], HeadOnlyRecords(1, place[i]));
  ProgramRun run = Run({"--date", "2006-03-05"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(LineIndexes(Out("05032006_1.txt")), (Lines{"1", "2", "3", "4", "5"}));
}

#ifdef _WIN32
// A command line as a user types it on Windows: folders in double quotes that end in a
// backslash, followed by more switches. A backslash is an ordinary character, so "-e" after
// them is still a switch.
TEST_F(CliTest, QuotedWindowsFoldersEndingInABackslash) {
  std::filesystem::create_directory(dir.path() / "ama files");
  std::filesystem::create_directory(dir.path() / "out dir");
  dir.Write("ama files/a20060305.ama", HeadOnlyRecords(2));
  auto windowsPath = [](const std::filesystem::path& p) {
    std::u8string text = p.u8string();
    std::string utf8(text.begin(), text.end());
    for (char& c : utf8)
      if (c == '/') c = '\\';
    return utf8 + "\\";
  };
  const std::string line = " --settings \"" + dir.Prefix() + "Sorvel.ini\" --date 2006-03-05 " +
                           "--days 2 -s \"" + windowsPath(dir.path() / "ama files") + "\" -d \"" +
                           windowsPath(dir.path() / "out dir") + "\" -e";
  testing::ProgramRun run = testing::RunCommandLine(TARVIK_CLI_PATH, line, dir.path());
  EXPECT_EQ(run.exitCode, 3) << line << "\n" << run.err;  // 6 March has no files: error.txt
  EXPECT_EQ(LineIndexes(dir.Read("out dir/05032006_2.txt")), (Lines{"1", "2"}));
  EXPECT_EQ(dir.Read("out dir/error.txt"), "files for " + Short(AddDays(Date{2006, 3, 5}, 1)) +
                                              " are not found\r\n");
}
#endif

TEST_F(CliTest, UnknownElementIsPrintedAndNeedsAttention) {
  // A head followed by identifier 255, which is outside the element table.
  Ama("a20060305.ama", HeadOnlyRecords(1) + "\xFF");
  ProgramRun run = Run({"--date", "2006-03-05"});
  EXPECT_EQ(run.exitCode, 3);
  // After "tarvik-cli:", the day and the file, the box's own text.
  EXPECT_EQ(run.err, "tarvik-cli: 2006-03-05: " + dir.Prefix() +
                         "ama/a20060305.ama: Ошибка!\nНачало записи: 0\nПозиция сл. поля: "
                         "16\nЭлемент: 255\n");
  EXPECT_EQ(LineIndexes(Out("05032006_1.txt")), (Lines{"1"}));
}

TEST_F(CliTest, UnwritableDestinationLosesNothing) {
  Ama("a20060305.ama", HeadOnlyRecords(2));
  ASSERT_EQ(Run({"--date", "2006-03-05"}).exitCode, 0);
  const std::string settings = dir.Read("Sorvel.ini");
  const std::string before = Out("05032006_1.txt");

  dir.Write("file", "x");
  ProgramRun run = Run({"--date", "2006-03-05", "-d", dir.Prefix() + "file/"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(AsSwitchGivesIt(dir.Prefix() + "file/05032006_1.txt")), std::string::npos)
      << run.err;
  EXPECT_EQ(Out("05032006_1.txt"), before);
  EXPECT_EQ(dir.Read("Sorvel.ini"), settings);  // "-d" lives only in the run
  EXPECT_EQ(dir.Read("ama/a20060305.ama"), HeadOnlyRecords(2));
}

// Under a process file-size limit the system's default action for SIGXFSZ used to end the
// program in the middle of a line, before the file could be cut back and the failure shown.
TEST_F(CliTest, FileSizeLimitKeepsWholeLines) {
#ifdef _WIN32
  GTEST_SKIP() << "RLIMIT_FSIZE is POSIX";
#endif
  Ama("a20060305.ama", HeadOnlyRecords(3));
  ASSERT_EQ(Run({"--date", "2006-03-05", "-n", "probe"}).exitCode, 0);
  const std::string whole = Out("probe.txt");
  const size_t lineSize = whole.find("\r\n") + 2;
  ASSERT_EQ(whole.size(), 3 * lineSize);

  testing::ProgramOptions limited = Here();
  limited.FileSizeLimit = 2 * lineSize + lineSize / 2;
  ProgramRun run = RunProgram(TARVIK_CLI_PATH,
                              {"--settings", dir.Prefix() + "Sorvel.ini", "--date", "2006-03-05"},
                              limited);
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_EQ(Out("05032006_1.txt"), whole.substr(0, 2 * lineSize));
  EXPECT_NE(run.err.find("Записей : 2"), std::string::npos) << run.err;
}

TEST_F(CliTest, UnusableSettingsFileEndsWithError) {
  dir.Write("file", "x");
  ProgramRun run =
      RunProgram(TARVIK_CLI_PATH, {"--settings", dir.Prefix() + "file/Sorvel.ini"}, Here());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("file/Sorvel.ini"), std::string::npos) << run.err;
}

TEST_F(CliTest, UsageErrors) {
  const std::vector<std::string> cases[] = {
      {"--bogus"},          {"--date", "2006-02-30"}, {"--date=20060305"}, {"--days", "0"},
      {"--days", "2x"},     {"--days", "40000"},      {"--file"},          {"--help=yes"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    ProgramRun run = RunProgram(TARVIK_CLI_PATH, args, Here());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("tarvik-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

TEST_F(CliTest, HelpAndVersion) {
  ProgramRun version = RunProgram(TARVIK_CLI_PATH, {"--version"}, Here());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "tarvik-cli (Tarvik) 2.6\n");
  ProgramRun help = RunProgram(TARVIK_CLI_PATH, {"--help"}, Here());
  EXPECT_EQ(help.exitCode, 0);
  for (const char* part : {"--date", "--days", "--file", "--settings", "Exit status", "  3  "})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

TEST_F(CliTest, SettingsFileBesideTheProgramOnFirstStart) {
  // A portable copy of the program, in a folder of its own, writes its Sorvel.ini there.
  std::filesystem::create_directory(dir.path() / "tarvik");
  const std::string program =
      dir.Prefix() + "tarvik/" + std::filesystem::path(TARVIK_CLI_PATH).filename().string();
  std::filesystem::copy_file(TARVIK_CLI_PATH, program);
  Ama("a20060305.ama", HeadOnlyRecords(1));
  ProgramRun run =
      RunProgram(program, {"--date", "2006-03-05", "-s", dir.Prefix() + "ama/"}, Here());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string ini = dir.Read("tarvik/Sorvel.ini");
  EXPECT_NE(ini.find("=T:\\transfer\\\r\n"), std::string::npos);
  // The program's folder as the system names it (on Windows with "\" throughout).
  std::string exeDir = dir.Prefix() + "tarvik/";
  if (IsPathSeparator('\\')) exeDir = (dir.path() / "tarvik").string() + "\\";
  EXPECT_NE(ini.find("=" + exeDir + "\r\n"), std::string::npos) << ini;
  // The destination defaults to the program's folder.
  EXPECT_EQ(LineIndexes(dir.Read("tarvik/05032006_1.txt")), (Lines{"1"}));
}

}  // namespace
}  // namespace tarvik
