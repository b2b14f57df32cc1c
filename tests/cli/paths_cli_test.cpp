// Folders outside ASCII through the whole of tarvik-cli: given on the command line (on
// Windows read from the wide command line, as argv holds the ANSI code page), in the
// settings file (CP1251 bytes, or UTF-8) and as the program's own folder; and the folders of
// an installed copy.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cp1251.h"
#include "platform/files.h"
#include "support/ama_records.h"
#include "support/output_text.h"
#include "support/run_program.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tarvik {
namespace {

using Lines = std::vector<std::string>;

// "звонки" (calls) and "итоги" (totals).
const std::string kAmaFolder = "\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBA\xD0\xB8";
const std::string kDestFolder = "\xD0\xB8\xD1\x82\xD0\xBE\xD0\xB3\xD0\xB8";

TEST(PathsCliTest, CyrillicFoldersFromTheCommandLineAndTheSettingsFile) {
  testing::TempDir dir;
  dir.Write(kAmaFolder + "/a20060305.ama", testing::HeadOnlyRecords(2));
  dir.Write(kDestFolder + "/keep", "");
  struct Case {
    const char* name;
    std::string settings;  // CP1251
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"switches", "a=\r\nb=\r\nc=,\r\nd=\r\n",
       {"-s", dir.Prefix() + kAmaFolder + "/", "-d", dir.Prefix() + kDestFolder + "/"}},
      {"settings file",
       "a=" + Utf8ToCp1251(dir.Prefix() + kAmaFolder + "/") + "\r\nb=" +
           Utf8ToCp1251(dir.Prefix() + kDestFolder + "/") + "\r\nc=,\r\nd=\r\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path() / std::filesystem::path(std::u8string(
                                             kDestFolder.begin(), kDestFolder.end())) /
                            "05032006_1.txt");
    dir.Write("Sorvel.ini", c.settings);
    std::vector<std::string> args = {"--settings", dir.Prefix() + "Sorvel.ini", "--date",
                                     "2006-03-05"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testing::ProgramRun run = testing::RunProgram(TARVIK_CLI_PATH, args, {.Cwd = dir.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(testing::LineIndexes(dir.Read(kDestFolder + "/05032006_1.txt")), (Lines{"1", "2"}));
  }
}

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A copy of tarvik-cli in the folder `into` (made when missing); its path.
std::string CopyProgramInto(const std::filesystem::path& into) {
  std::filesystem::create_directories(into);
  const std::filesystem::path program = into / std::filesystem::path(TARVIK_CLI_PATH).filename();
  std::filesystem::copy_file(TARVIK_CLI_PATH, program);
  return Utf8Of(program);
}

// The names in the folder `folder`.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(Utf8Of(e.path().filename()));
  return names;
}

// A portable copy in a folder whose name CP1251 cannot hold ("café"): the folder used to be
// written to Sorvel.ini as "caf?", so every run after the first failed to open its output.
// The file is UTF-8 with a byte order mark instead, and the second run reads it back.
TEST(PathsCliTest, PortableCopyInAFolderOutsideCp1251WorksAcrossTwoRuns) {
  testing::TempDir dir;
  const std::string folder = "caf\xC3\xA9";
  const std::string program = CopyProgramInto(dir.path() / PathOf(folder));
  dir.Write("ama/a20060305.ama", testing::HeadOnlyRecords(1));
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    testing::ProgramRun done = testing::RunProgram(
        program, {"--date", "2006-03-05", "-s", dir.Prefix() + "ama/"}, {.Cwd = dir.path()});
    EXPECT_EQ(done.exitCode, 0) << done.err;
  }
  const std::string ini = dir.Read(folder + "/Sorvel.ini");
  EXPECT_EQ(ini.rfind("\xEF\xBB\xBF", 0), 0u) << ini;
  EXPECT_NE(ini.find("=" + Utf8Of(PathOf(program).parent_path()) +
                     (IsPathSeparator('\\') ? "\\" : "/") + "\r\n"),
            std::string::npos)
      << ini;
  EXPECT_EQ(testing::LineIndexes(dir.Read(folder + "/05032006_1.txt")), (Lines{"1", "1"}));
}

// A copy installed as a package installs it (a temporary usr/bin; on Windows a folder inside
// a temporary %ProgramFiles%), run as root, used to write its Sorvel.ini, its output and
// error.txt into its own folder. It must write nothing there: the settings go into the
// user's settings folder, the output and error.txt into the user's data folder, which is
// made when first needed.
TEST(PathsCliTest, InstalledCopyWritesNothingIntoItsFolder) {
  if (!SystemSettingsFolder().empty() && PathExists(SystemSettingsFolder() + "Sorvel.ini"))
    GTEST_SKIP() << "this computer has settings shared by every user";
  testing::TempDir dir;
#ifdef _WIN32
  // Under Wine every new process takes %ProgramFiles% from the system, whatever its parent
  // set, so the copy goes into the system's Program Files (the test prefix's own).
  const char* programFiles = std::getenv("ProgramFiles");
  ASSERT_NE(programFiles, nullptr);
  const std::filesystem::path folder =
      PathOf(programFiles) / ("Tarvik " + dir.path().filename().string());
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) GTEST_SKIP() << "Program Files cannot be written here: " << made.message();
  struct Remove {
    std::filesystem::path folder;
    ~Remove() { std::filesystem::remove_all(folder); }
  } remove{folder};
  testing::ScopedEnv config("APPDATA", Utf8Of(dir.path() / "roaming"));
  testing::ScopedEnv data("LOCALAPPDATA", Utf8Of(dir.path() / "local"));
  const std::string settings = "roaming/Tarvik/Sorvel.ini";
  const std::string output = "local/Tarvik/";
#else
  const std::filesystem::path folder = dir.path() / "usr" / "bin";
  testing::ScopedEnv home("HOME", dir.Prefix() + "home");
  testing::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  testing::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  const std::string settings = "home/.config/tarvik/Sorvel.ini";
  const std::string output = "home/.local/share/tarvik/";
#endif
  const std::string program = CopyProgramInto(folder);
  dir.Write("ama/a20060305.ama", testing::HeadOnlyRecords(2));
  testing::ProgramRun converted = testing::RunProgram(
      program, {"--date", "2006-03-05", "-s", dir.Prefix() + "ama/", "-e"}, {.Cwd = dir.path()});
  EXPECT_EQ(converted.exitCode, 0) << converted.err;
  testing::ProgramRun missing = testing::RunProgram(
      program, {"--date", "2006-03-06", "-s", dir.Prefix() + "ama/", "-e"}, {.Cwd = dir.path()});
  EXPECT_EQ(missing.exitCode, 3) << missing.err;

  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{Utf8Of(PathOf(program).filename())});
  EXPECT_NE(dir.Read(settings).find("=T:\\transfer\\\r\n"), std::string::npos);
  EXPECT_EQ(testing::LineIndexes(dir.Read(output + "05032006_1.txt")), (Lines{"1", "2"}));
  EXPECT_NE(dir.Read(output + "error.txt"), "");
}

#ifndef _WIN32
// An installed copy with neither HOME nor XDG_DATA_HOME has no data folder; with an empty
// destination row it wrote its output, ledger and days done into the folder it was started
// in. It refuses, naming what is missing, writes nothing, and converts with -d. A data folder
// that cannot be made (HOME is a regular file) was reported as an output that cannot be
// opened; the error names the folder and why.
TEST(PathsCliTest, InstalledCopyWithoutADestinationRefuses) {
  testing::TempDir dir;
  const std::string program = CopyProgramInto(dir.path() / "usr" / "bin");
  dir.Write("ama/a20060305.ama", testing::HeadOnlyRecords(2));
  const std::string settings =
      dir.Write("Sorvel.ini", "a=" + dir.Prefix() + "ama/\r\nb=\r\nc=,\r\nd=\r\n");
  dir.Write("work/keep", "");
  testing::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  testing::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  const std::vector<std::string> runs[] = {
      {"--date", "2006-03-05", "-e"},
      {"--date", "2006-03-05", "--once"},
      {"--since-last", "--once", "-e"},
      {"--file", dir.Prefix() + "ama/a20060305.ama"},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    std::vector<std::string> all = {"--settings", settings};
    all.insert(all.end(), args.begin(), args.end());
    {
      testing::ScopedEnv home("HOME", std::nullopt);
      testing::ProgramRun run = testing::RunProgram(program, all, {.Cwd = dir.path() / "work"});
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_NE(run.err.find("no destination folder: the destination row of " + settings +
                             " is empty, and the environment sets neither XDG_DATA_HOME nor "
                             "HOME, which names the default one; set the destination in that "
                             "row, or give -d FOLDER"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(NamesIn(dir.path() / "work"), std::vector<std::string>{"keep"});
    }
    {
      testing::ScopedEnv home("HOME", dir.Prefix() + "Sorvel.ini");
      testing::ProgramRun run = testing::RunProgram(program, all, {.Cwd = dir.path() / "work"});
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_NE(run.err.find("the destination folder cannot be made: " + settings +
                             "/.local/share/tarvik/: " + std::strerror(ENOTDIR)),
                std::string::npos)
          << run.err;
    }
  }
  testing::ScopedEnv home("HOME", std::nullopt);
  std::filesystem::create_directory(dir.path() / "out");
  testing::ProgramRun given = testing::RunProgram(
      program,
      {"--settings", settings, "--date", "2006-03-05", "-d", dir.Prefix() + "out/"},
      {.Cwd = dir.path() / "work"});
  EXPECT_EQ(given.exitCode, 0) << given.err;
  EXPECT_EQ(testing::LineIndexes(dir.Read("out/05032006_1.txt")), (Lines{"1", "2"}));
  EXPECT_EQ(NamesIn(dir.path() / "work"), std::vector<std::string>{"keep"});
  EXPECT_EQ(NamesIn(dir.path() / "usr" / "bin"), std::vector<std::string>{"tarvik-cli"});
}
#endif

}  // namespace
}  // namespace tarvik
