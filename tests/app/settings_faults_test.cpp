// Faults at the seam of the settings file: a file that reads without end or never opens, and
// a disk that refuses the saved settings.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/settings.h"
#include "export/run_state.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tarvik {
namespace {

class SettingsFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.Settings.ExeDir = dir.Prefix();
    state.Settings.SettingsPath = dir.Prefix() + "Sorvel.ini";
  }

  testing::TempDir dir;
  RunState state;
  testing::RecordingUi ui;
};

// A settings file that is a link to /dev/full reads zero bytes without end; the read used to
// go on until memory ran out. A zero byte ends the text, so it reads as empty rows; saving
// into it is refused with the system's text and nothing is applied.
TEST_F(SettingsFaultTest, DevFullReadsAsEmptyAndRefusesSave) {
  ASSERT_EQ(::symlink("/dev/full", state.Settings.SettingsPath.c_str()), 0);
  SettingsGrid grid;
  ::alarm(20);
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  ::alarm(0);
  EXPECT_EQ(grid.Lines.size(), kSettingsRowCount);
  EXPECT_EQ(grid.Value(kAmaDirRow), "");
  EXPECT_EQ(state.Settings.AmaDir, kDefaultAmaDir);
  EXPECT_EQ(state.Settings.DestDir, state.Settings.ExeDir);

  grid.SetValueText(kDelimiterRow, ";");
  EXPECT_FALSE(SaveAndApplySettings(state, &grid, ui));
  EXPECT_EQ(ui.Errors,
            std::vector<std::string>{state.Settings.SettingsPath + ": " + std::strerror(ENOSPC)});
  EXPECT_EQ(state.Settings.Delimiter, ',');  // not applied
  EXPECT_TRUE(std::filesystem::is_symlink(state.Settings.SettingsPath));
}

// A named pipe in the settings file's place used to hold the start in its open for ever,
// waiting for a program to write into it. It reads as empty, so the defaults are in force;
// saving into it is refused.
TEST_F(SettingsFaultTest, NamedPipeReadsAsEmptyAndRefusesSave) {
  ASSERT_EQ(::mkfifo(state.Settings.SettingsPath.c_str(), 0644), 0);
  SettingsGrid grid;
  ::alarm(20);
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  EXPECT_FALSE(SaveAndApplySettings(state, &grid, ui));
  ::alarm(0);
  EXPECT_EQ(state.Settings.AmaDir, kDefaultAmaDir);
  EXPECT_EQ(ui.Errors,
            std::vector<std::string>{state.Settings.SettingsPath + ": " + std::strerror(ENXIO)});
}

// Saving used to empty the file first and then write it: a disk that refused the new text
// left the user's settings cut short or gone. The file must keep its old text whole.
TEST_F(SettingsFaultTest, RefusedSaveKeepsOldSettings) {
  const std::string old = "a=/ama/\r\nb=/out/\r\nc=;\r\nd=NULL\r\n";
  dir.Write("Sorvel.ini", old);
  SettingsGrid grid;
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  grid.SetValueText(kNullTextRow, std::string(200, 'x'));

  // The file system takes no file beyond 16 bytes (as root, a full disk cannot be had
  // otherwise without a device of our own).
  struct rlimit normal {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &normal), 0);
  struct rlimit small = normal;
  small.rlim_cur = 16;
  ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool savedAtLimit = SaveAndApplySettings(state, &grid, ui);
  ::setrlimit(RLIMIT_FSIZE, &normal);
  ::signal(SIGXFSZ, SIG_DFL);

  EXPECT_FALSE(savedAtLimit);
  EXPECT_EQ(ui.Errors,
            std::vector<std::string>{state.Settings.SettingsPath + ": " + std::strerror(EFBIG)});
  EXPECT_EQ(dir.Read("Sorvel.ini"), old);
  EXPECT_EQ(state.Settings.NullText, "NULL");  // not applied
  // Nothing of the failed save is left beside it.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Sorvel.ini"});

  // Once the disk takes it again the new text replaces the old one whole.
  EXPECT_TRUE(SaveAndApplySettings(state, &grid, ui));
  EXPECT_EQ(state.Settings.NullText, std::string(200, 'x'));
  EXPECT_EQ(dir.Read("Sorvel.ini"),
            "a=/ama/\r\nb=/out/\r\nc=;\r\nd=" + std::string(200, 'x') + "\r\n");
}

// Where no file can be made beside the settings file (here a folder holds the name), the
// save must still write the settings file itself, as it always did.
TEST_F(SettingsFaultTest, SavesInPlaceWhenNothingCanBeMadeBesideIt) {
  dir.Write("Sorvel.ini", "a=/ama/\r\nb=/out/\r\nc=;\r\nd=\r\n");
  std::filesystem::create_directory(state.Settings.SettingsPath + std::string(kSettingsSaveSuffix));
  SettingsGrid grid;
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  grid.SetValueText(kNullTextRow, "NULL");
  EXPECT_TRUE(SaveAndApplySettings(state, &grid, ui));
  EXPECT_TRUE(ui.Errors.empty());
  EXPECT_EQ(dir.Read("Sorvel.ini"), "a=/ama/\r\nb=/out/\r\nc=;\r\nd=NULL\r\n");
  EXPECT_EQ(state.Settings.NullText, "NULL");
  EXPECT_TRUE(std::filesystem::is_directory(state.Settings.SettingsPath +
                                            std::string(kSettingsSaveSuffix)));
}

}  // namespace
}  // namespace tarvik

#endif  // _WIN32
