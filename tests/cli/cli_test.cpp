// End-to-end tests of tarvik-cli: each runs the built program in a temporary folder, with
// standard error going to a file (so not to a terminal), and checks its exit status, what it
// printed and the files it left.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <cstdio>
#include <filesystem>

#include "export/output_name.h"
#include "platform/calendar.h"
#include "platform/short_date.h"
#include "platform/files.h"
#include "support/ama_records.h"
#include "support/output_text.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tarvik {
namespace {

using testing::HeadOnlyRecords;
using testing::LineIndexes;
using Lines = std::vector<std::string>;

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The exit code RunProgram gives when no pseudo-terminal can be had.
constexpr int kNoTerminal = -2;

#ifdef _WIN32
// Runs `program` with `args` in the folder `cwd` (CreateProcessW). No pseudo-terminals here.
CliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& cwd, bool terminal = false,
                  unsigned long long fileSizeLimit = 0) {
  (void)fileSizeLimit;  // no such limit here: the test that sets one is skipped
  CliRun run;
  if (terminal) {
    run.exitCode = kNoTerminal;
    return run;
  }
  testing::ProgramRun done = testing::RunProgram(program, args, cwd);
  run.exitCode = done.exitCode;
  run.out = done.out;
  run.err = done.err;
  return run;
}
#else
// Runs `program` with `args` in the folder `cwd`, in the C locale. With `terminal` its
// standard error is a pseudo-terminal, whose output comes back in `err`. With a
// `fileSizeLimit` the program runs under that process file-size limit (ulimit -f), with the
// system's default action for the signal that such a limit raises.
CliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& cwd, bool terminal = false,
                  rlim_t fileSizeLimit = RLIM_INFINITY) {
  testing::TempDir capture;
  const std::string outPath = (capture.path() / "stdout").string();
  const std::string errPath = (capture.path() / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int master = -1, slave = -1;
  if (terminal) {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      CliRun none;
      none.exitCode = kNoTerminal;
      return none;
    }
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("ASAN_OPTIONS=", 0) == 0 || std::string(*e).rfind("UBSAN_", 0) == 0)
      env.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvText = {program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // The child inherits the limit; this process ignores the signal while it holds the limit.
  rlimit normal{};
  ::getrlimit(RLIMIT_FSIZE, &normal);
  if (fileSizeLimit != RLIM_INFINITY) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = normal;
    small.rlim_cur = fileSizeLimit;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }

  CliRun run;
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(),
                            envp.data());
  if (fileSizeLimit != RLIM_INFINITY) {
    ::setrlimit(RLIMIT_FSIZE, &normal);
    ::signal(SIGXFSZ, SIG_DFL);
  }
  posix_spawnattr_destroy(&attributes);
  if (spawned == 0) {
    if (terminal) {
      // Read until the program has closed the terminal (EIO), so it never blocks on a full one.
      ::close(slave);
      char chunk[4096];
      ssize_t n;
      while ((n = ::read(master, chunk, sizeof chunk)) > 0) run.err.append(chunk, n);
      ::close(master);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = testing::ReadFileText(outPath);
  if (!terminal) run.err = testing::ReadFileText(errPath);
  return run;
}
#endif

// A folder given with "-s" or "-d", as the program uses it: lower-cased where folder names
// ignore letter case.
std::string AsUsed(std::string folder) {
  if (kPathsIgnoreCase) {
    for (char& c : folder)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folder;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.path() / "ama");
    std::filesystem::create_directory(dir.path() / "out");
    // Settings that point at the test's folders.
    dir.Write("Sorvel.ini", "a=" + dir.Prefix() + "ama/\r\nb=" + dir.Prefix() +
                                "out/\r\nc=,\r\nd=\r\n");
  }
  CliRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--settings", dir.Prefix() + "Sorvel.ini"});
    return RunProgram(TARVIK_CLI_PATH, args, dir.path());
  }
  void Ama(const std::string& name, const std::string& bytes) { dir.Write("ama/" + name, bytes); }
  std::string Out(const std::string& name) { return dir.Read("out/" + name); }
  static std::string DayText(Date d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.Year, d.Month, d.Day);
    return text;
  }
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

  testing::TempDir dir;
  const Date today = LocalToday();
  const Date yesterday = AddDays(LocalToday(), -1);
};

TEST_F(CliTest, ExitAloneConvertsYesterdaysFiles) {
  Ama('x' + DayText(yesterday) + ".ama", HeadOnlyRecords(3));
  Ama('x' + DayText(today) + ".ama", HeadOnlyRecords(1, 9));
  CliRun run = Run({"-x"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");  // no status lines when standard error is no terminal
  EXPECT_EQ(LineIndexes(Out(DateStamp(yesterday) + "_1.txt")), (Lines{"1", "2", "3"}));
}

TEST_F(CliTest, TerminalShowsStatusLine) {
  // On a terminal the captions are a status line that each new caption overwrites, and a
  // box's text gets a line of its own.
  Ama("a20060305.ama", HeadOnlyRecords(3));
  CliRun run = RunProgram(TARVIK_CLI_PATH,
                          {"--settings", dir.Prefix() + "Sorvel.ini", "--date", "2006-03-05",
                           "--days", "2"},
                          dir.path(), /*terminal=*/true);
  if (run.exitCode == kNoTerminal) GTEST_SKIP() << "no pseudo-terminal here";
  EXPECT_EQ(run.exitCode, 3);
  for (const char* part : {"\rИдет загрузка файлов. Ожидайте...\x1b[K",
                           "\rПоиск и загрузка файлов за 05.03.2006. Ожидайте...",
                           "\r\x1b[KФайлы за 06.03.2006 не найдены!\r\n",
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
    CliRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Lines lines = LineIndexes(Out(c.output));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"1", "2"}));
  }
}

TEST_F(CliTest, DayWithoutFilesNeedsAttention) {
  // With "-e": error.txt and nothing printed; without: the box's text on standard error.
  CliRun quiet = Run({"-e", "-x"});
  EXPECT_EQ(quiet.exitCode, 3);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(Out("error.txt"), "files for " + Short(yesterday) + " are not found\r\n");

  CliRun boxed = Run({"-x"});
  EXPECT_EQ(boxed.exitCode, 3);
  EXPECT_EQ(boxed.err, "Файлы за " + Short(yesterday) + " не найдены!\n");  // UTF-8
}

TEST_F(CliTest, DateAndDaysAcrossMonthEnd) {
  Ama("a20060131.ama", HeadOnlyRecords(1, 1));
  Ama("a20060201.ama", HeadOnlyRecords(2, 2));
  Ama("a20060202.ama", HeadOnlyRecords(1, 9));
  CliRun run = Run({"--date", "2006-01-31", "--days=2"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(LineIndexes(Out("31012006_2.txt")), (Lines{"1", "2", "3"}));
}

TEST_F(CliTest, FileLoadsOneFile) {
  const std::string path = dir.Write("picked/a.b.ama", HeadOnlyRecords(2));
  CliRun run = Run({"--file", path});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(LineIndexes(Out("a.txt")), (Lines{"1", "2"}));

  // On Linux "\\" is part of a name: the output is named after all of it up to the ".".
  if (!IsPathSeparator('\\')) {
    const std::string odd = dir.Write("picked/c:\\ama\\x.y.ama", HeadOnlyRecords(1));
    CliRun backslash = Run({"--file", odd});
    EXPECT_EQ(backslash.exitCode, 0) << backslash.err;
    EXPECT_EQ(LineIndexes(Out("c:\\ama\\x.txt")), (Lines{"1"}));
  }

  CliRun missing = Run({"--file", dir.Prefix() + "none.ama"});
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
  CliRun run = Run({"--date", "2006-03-05"});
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
  CliRun run = Run({"--date", "2006-03-05"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, "Ошибка!\nНачало записи: 0\nПозиция сл. поля: 16\nЭлемент: 255\n");
  EXPECT_EQ(LineIndexes(Out("05032006_1.txt")), (Lines{"1"}));
}

TEST_F(CliTest, UnwritableDestinationLosesNothing) {
  Ama("a20060305.ama", HeadOnlyRecords(2));
  ASSERT_EQ(Run({"--date", "2006-03-05"}).exitCode, 0);
  const std::string settings = dir.Read("Sorvel.ini");
  const std::string before = Out("05032006_1.txt");

  dir.Write("file", "x");
  CliRun run = Run({"--date", "2006-03-05", "-d", dir.Prefix() + "file/"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(AsUsed(dir.Prefix() + "file/05032006_1.txt")), std::string::npos)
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

  CliRun run = RunProgram(TARVIK_CLI_PATH,
                          {"--settings", dir.Prefix() + "Sorvel.ini", "--date", "2006-03-05"},
                          dir.path(), false, 2 * lineSize + lineSize / 2);
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_EQ(Out("05032006_1.txt"), whole.substr(0, 2 * lineSize));
  EXPECT_NE(run.err.find("Записей : 2"), std::string::npos) << run.err;
}

TEST_F(CliTest, UnusableSettingsFileEndsWithError) {
  dir.Write("file", "x");
  CliRun run = RunProgram(TARVIK_CLI_PATH, {"--settings", dir.Prefix() + "file/Sorvel.ini"},
                          dir.path());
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
    CliRun run = RunProgram(TARVIK_CLI_PATH, args, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("tarvik-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

TEST_F(CliTest, HelpAndVersion) {
  CliRun version = RunProgram(TARVIK_CLI_PATH, {"--version"}, dir.path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "Tarvik v 2.6\n");
  CliRun help = RunProgram(TARVIK_CLI_PATH, {"--help"}, dir.path());
  EXPECT_EQ(help.exitCode, 0);
  for (const char* part : {"--date", "--days", "--file", "--settings", "Exit status", "  3  "})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

TEST_F(CliTest, SettingsFileBesideTheProgramOnFirstStart) {
  // A copy of the program in a folder of its own writes its Sorvel.ini there.
  std::filesystem::create_directory(dir.path() / "bin");
  const std::string program =
      dir.Prefix() + "bin/" + std::filesystem::path(TARVIK_CLI_PATH).filename().string();
  std::filesystem::copy_file(TARVIK_CLI_PATH, program);
  Ama("a20060305.ama", HeadOnlyRecords(1));
  CliRun run = RunProgram(program, {"--date", "2006-03-05", "-s", dir.Prefix() + "ama/"},
                          dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string ini = dir.Read("bin/Sorvel.ini");
  EXPECT_NE(ini.find("=T:\\transfer\\\r\n"), std::string::npos);
  // The program's folder as the system names it (on Windows with "\" throughout).
  std::string exeDir = dir.Prefix() + "bin/";
  if (IsPathSeparator('\\')) exeDir = (dir.path() / "bin").string() + "\\";
  EXPECT_NE(ini.find("=" + exeDir + "\r\n"), std::string::npos) << ini;
  // The destination defaults to the program's folder.
  EXPECT_EQ(LineIndexes(dir.Read("bin/05032006_1.txt")), (Lines{"1"}));
}

}  // namespace
}  // namespace tarvik
