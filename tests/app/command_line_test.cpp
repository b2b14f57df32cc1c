#include "app/command_line.h"

#include <gtest/gtest.h>

#include "export/run_state.h"
#include "platform/files.h"
#include "support/ama_records.h"
#include "support/output_text.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/test_run_state.h"

namespace tarvik {
namespace {

TEST(ParseCommandLineTest, SwitchesAsTheWindowReadsThem) {
  // The "-s"/"-d" folder as it reaches the run state: lower-cased only where the file
  // system ignores letter case.
  const std::string upperFolder = kPathsIgnoreCase ? "/data/ama/" : "/Data/AMA/";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string amaDir = "settings/";
    std::string destDir = "dest/";
    bool exit = false, all = false, fixed = false, errorFile = false;
    std::string fixedName = "";
  };
  const Case cases[] = {
      {.name = "all switches",
       .args = {"-s", "/a/", "-d", "/o/", "-x", "-f", "-n", "daily", "-e"},
       .amaDir = "/a/", .destDir = "/o/", .exit = true, .all = true, .fixed = true,
       .errorFile = true, .fixedName = "daily"},
      {.name = "value that is a switch acts as one too", .args = {"-s", "-x"}, .amaDir = "-x",
       .exit = true},
      {.name = "-n last takes no name", .args = {"-f", "-n"}, .all = true},
      {.name = "-n name taken again as a switch", .args = {"-n", "-e"}, .fixed = true,
       .errorFile = true, .fixedName = "-e"},
      {.name = "upper-case switches", .args = {"-S", "/Data/AMA/", "-X", "-N", "Daily"},
       .amaDir = upperFolder, .exit = true, .fixed = true, .fixedName = "daily"},
      {.name = "later value wins", .args = {"-d", "/one/", "-d", "/two/"}, .destDir = "/two/"},
      {.name = "empty value is none", .args = {"-s", "", "-n", ""}},
      {.name = "other arguments ignored", .args = {"file.ama", "-q", "--s"}},
      {.name = "only A to Z are lower-cased", .args = {"-n", "ÄB_C"}, .fixed = true,
       .fixedName = "Äb_c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestRunState state;
    state.Settings.AmaDir = "settings/";
    state.Settings.DestDir = "dest/";
    ParseCommandLine(c.args, state);
    EXPECT_EQ(state.Settings.AmaDir, c.amaDir);
    EXPECT_EQ(state.Settings.DestDir, c.destDir);
    EXPECT_EQ(state.Switches.ExitAfterRun, c.exit);
    EXPECT_EQ(state.Switches.AllFilesMode, c.all);
    EXPECT_EQ(state.Switches.FixedNameMode, c.fixed);
    EXPECT_EQ(state.Switches.FixedName, c.fixedName);
    EXPECT_EQ(state.Switches.ErrorFileMode, c.errorFile);
  }
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.Settings.AmaDir = dir.Prefix();
    state.Settings.DestDir = dir.Prefix();
    ui.Start = Date{2006, 3, 5};
  }
  testing::TempDir dir;
  testing::RecordingUi ui;
  testing::TestRunState state;
};

TEST_F(StartupTest, NoArgumentsClearsSwitchesAndRunsNothing) {
  state.Switches.ExitAfterRun = state.Switches.FixedNameMode = state.Switches.ErrorFileMode = true;
  state.Switches.FixedName = "old";
  state.Switches.AllFilesMode = true;  // cleared only when the window is created
  StartupOutcome outcome = RunCommandLine({}, state, ui);
  EXPECT_FALSE(outcome.Ran);
  EXPECT_FALSE(outcome.ShouldExit);
  EXPECT_FALSE(state.Switches.ExitAfterRun || state.Switches.FixedNameMode ||
               state.Switches.ErrorFileMode);
  EXPECT_EQ(state.Switches.FixedName, "");
  EXPECT_TRUE(state.Switches.AllFilesMode);
  EXPECT_TRUE(ui.Captions.empty());
}

TEST_F(StartupTest, LoneNonSwitchArgumentStartsTheRun) {
  dir.Write("x20060305.ama", testing::HeadOnlyRecords(2));
  StartupOutcome outcome = RunCommandLine({"report.ama"}, state, ui);
  EXPECT_TRUE(outcome.Ran);
  EXPECT_FALSE(outcome.ShouldExit);
  EXPECT_EQ(outcome.Load.LinesWritten, 2);
  EXPECT_EQ(testing::LineIndexes(dir.Read("05032006_1.txt")).size(), 2u);
}

TEST_F(StartupTest, ExitSwitchEndsUnlessAnErrorEndedTheRun) {
  dir.Write("x20060305.ama", testing::HeadOnlyRecords(1));
  EXPECT_TRUE(RunCommandLine({"-x"}, state, ui).ShouldExit);

  // The output folder is missing: the error box, and the program stays open.
  StartupOutcome failed = RunCommandLine({"-x", "-d", dir.Prefix() + "missing/"}, state, ui);
  EXPECT_TRUE(failed.Ran);
  EXPECT_FALSE(failed.Load.Error.ok());
  EXPECT_FALSE(failed.ShouldExit);
  EXPECT_EQ(ui.Errors.size(), 1u);
}

TEST(InitRunStateTest, SetsExeDirAndClearsAllFilesMode) {
  testing::TestRunState state;
  state.Switches.AllFilesMode = true;
  InitRunState(state, "/opt/tarvik/");
  EXPECT_EQ(state.Settings.ExeDir, "/opt/tarvik/");
  EXPECT_FALSE(state.Switches.AllFilesMode);
}

TEST(ParseJobsTest, TakesNAndNSlashR) {
  int jobs = 0;
  int records = 0;
  EXPECT_TRUE(ParseJobs("3", &jobs, &records));
  EXPECT_EQ(jobs, 3);
  EXPECT_EQ(records, 0);
  EXPECT_TRUE(ParseJobs("4/2", &jobs, &records));
  EXPECT_EQ(jobs, 4);
  EXPECT_EQ(records, 2);
  for (const char* bad : {"", "0", "x", "3/", "3/0", "/2", "12345", "2/x", "-1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseJobs(bad, &jobs, &records));
    EXPECT_EQ(jobs, 4);
  }
}

}  // namespace
}  // namespace tarvik
