// Folders outside ASCII through the whole of tarvik-cli: given on the command line (on
// Windows read from the wide command line, as argv holds the ANSI code page) and in the
// settings file (CP1251 bytes).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "support/ama_records.h"
#include "support/output_text.h"
#include "support/run_program.h"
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

}  // namespace
}  // namespace tarvik
