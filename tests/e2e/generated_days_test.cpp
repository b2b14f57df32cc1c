// The built programs together: tarvik-gen writes the files of two days (and of a third day
// outside the batch), tarvik-cli converts the two days, and the output must hold exactly the
// lines that the generator's oracle gives for the records it wrote, day by day. And
// tarvik-gen's own errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "amagen/amagen.h"
#include "app/settings.h"
#include "platform/calendar.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tarvik {
namespace {

// Takes from `text` at `*at` the expected outputs of `files`, each once, in whatever order the
// folder listed them; false when the text there is no such sequence.
bool ConsumeFiles(const std::string& text, size_t* at, std::vector<std::string> files) {
  while (!files.empty()) {
    bool found = false;
    for (size_t k = 0; k < files.size(); ++k) {
      if (text.compare(*at, files[k].size(), files[k]) == 0) {
        *at += files[k].size();
        files.erase(files.begin() + static_cast<ptrdiff_t>(k));
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

struct Day {
  const char* date;
  uint64_t seed;
  int records;
  const char* mix;
  const char* damage;
  int split;
  uint32_t firstIndex;
};

// A day's files named by tarvik-gen --split must be the ones the batch load finds for that
// day (and no other day's), and every field of every record must survive both programs.
TEST(GeneratedDaysTest, TwoDaysConvertToTheOracleLines) {
  testing::TempDir dir;
  const std::string ama = dir.Prefix() + "ama/";
  const std::string out = dir.Prefix() + "out/";
  std::filesystem::create_directories(ama);
  std::filesystem::create_directories(out);
  dir.Write("Sorvel.ini", SettingsKey(kAmaDirRow) + "=" + ama + "\r\n" + SettingsKey(kDestDirRow) +
                              "=" + out + "\r\n" + SettingsKey(kDelimiterRow) + "=t\r\n" +
                              SettingsKey(kNullTextRow) + "=NULL\r\n");

  const Day days[] = {
      {"2026-01-31", 31, 40, "every", "none", 3, 1},
      {"2026-02-01", 32, 25, "realistic", "short-tail", 2, 41},
      {"2026-02-02", 33, 5, "worst", "none", 1, 66},  // outside the batch
  };
  std::string expected;
  size_t at = 0;
  std::vector<std::vector<std::string>> perDay;
  for (const Day& d : days) {
    ASSERT_EQ(
        testing::RunProgram(TARVIK_GEN_PATH, {"--seed", std::to_string(d.seed), "--records",
                                              std::to_string(d.records), "--mix", d.mix,
                                              "--damage", d.damage, "--date", d.date,
                                              "--first-index", std::to_string(d.firstIndex),
                                              "--split", std::to_string(d.split), "-o", ama})
            .exitCode,
        0);
    amagen::Options o;
    o.Seed = d.seed;
    o.Records = d.records;
    o.Mix = *amagen::ParseMix(d.mix);
    o.FirstIndex = d.firstIndex;
    Date date;
    ASSERT_TRUE(ParseIsoDate(d.date, &date));
    o.Year = date.Year;
    o.Month = date.Month;
    o.Day = date.Day;
    std::vector<std::string> outputs;
    for (const amagen::File& f : amagen::SplitIntoFiles(amagen::GenerateRecords(o), d.split,
                                                        *amagen::ParseDamage(d.damage), d.seed)) {
      outputs.push_back(amagen::ExpectedOutput(f, '\t', "NULL"));
    }
    perDay.push_back(outputs);
  }

  ASSERT_EQ(testing::RunProgram(TARVIK_CLI_PATH, {"--settings", dir.Prefix() + "Sorvel.ini",
                                                  "--date", "2026-01-31", "--days", "2"})
                .exitCode,
            0);
  const std::string got = dir.Read("out/31012026_2.txt");
  ASSERT_FALSE(got.empty());
  EXPECT_TRUE(ConsumeFiles(got, &at, perDay[0])) << "day 1 differs at byte " << at;
  EXPECT_TRUE(ConsumeFiles(got, &at, perDay[1])) << "day 2 differs at byte " << at;
  EXPECT_EQ(at, got.size()) << "lines beyond the two days";
}

// A command line tarvik-gen cannot follow must say what is wrong and write nothing, so that a
// script never goes on with a half-made or stale test file.
TEST(TarvikGenTest, RefusesBadOptions) {
  testing::TempDir dir;
  const std::string file = dir.Prefix() + "x.ama";
  dir.Write("plain", "a regular file");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {
      {{"--bogus", "-o", file}, 2, "unknown option '--bogus'"},
      {{"-o"}, 2, "option '-o' needs a value"},
      {{"--mix", "best", "-o", file}, 2, "bad value 'best' for --mix"},
      {{"--damage", "some", "-o", file}, 2, "bad value 'some' for --damage"},
      {{"--date", "2026-02-30", "-o", file}, 2, "bad value '2026-02-30' for --date"},
      {{"--records", "-1", "-o", file}, 2, "bad value '-1' for --records"},
      {{"--seed", "12x", "-o", file}, 2, "bad value '12x' for --seed"},
      {{"--split", "0", "-o", file}, 2, "bad value '0' for --split"},
      {{"--records", "3"}, 2, "no output given"},
      {{"-o", dir.Prefix() + "plain/x.ama"}, 1, "cannot write"},
      {{"--split", "2", "-o", dir.Prefix() + "plain/days"}, 1, "cannot make the folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const testing::ProgramRun run = testing::RunProgram(TARVIK_GEN_PATH, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

}  // namespace
}  // namespace tarvik
