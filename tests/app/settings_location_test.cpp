// Where Sorvel.ini is: beside a portable copy of the program, in the user's own settings
// folder for an installed one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/settings.h"
#include "export/run_state.h"
#include "platform/files.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tarvik {
namespace {

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
#ifdef _WIN32
    ::_putenv_s(name_, value ? value->c_str() : "");
#else
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
#endif
  }
  const char* name_;
  std::optional<std::string> old_;
};

// An installed program used to write its settings into a folder its users cannot write; a
// portable copy must keep them beside itself.
TEST(StartupSettingsPathTest, PortableCopyBesideTheProgramInstalledOneInTheUserFolder) {
  struct Case {
    const char* name;
    bool fileThere;
    bool folderWritable;
    const char* userFolder;
    std::string expected;
  };
  const Case cases[] = {
      {"writable folder", false, true, "/home/op/.config/tarvik/", "/opt/t/Sorvel.ini"},
      {"file there, folder read-only", true, false, "/home/op/.config/tarvik/",
       "/opt/t/Sorvel.ini"},
      {"installed", false, false, "/home/op/.config/tarvik/",
       "/home/op/.config/tarvik/Sorvel.ini"},
      // Without a user folder the program's folder stays, and its error shows on saving.
      {"no user folder", false, false, "", "/opt/t/Sorvel.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsPlaces places;
    std::vector<std::string> asked;
    places.FileExists = [&](const std::string& path) {
      asked.push_back(path);
      return c.fileThere;
    };
    places.FolderWritable = [&](const std::string& folder) {
      asked.push_back(folder);
      return c.folderWritable;
    };
    places.UserFolder = c.userFolder;
    EXPECT_EQ(StartupSettingsPath("/opt/t/", places), c.expected);
    for (const std::string& path : asked) EXPECT_EQ(path.rfind("/opt/t/", 0), 0u) << path;
  }
}

TEST(FolderWritableTest, OnlyExistingFoldersThatTakeFiles) {
  testing::TempDir dir;
  dir.Write("plain", "x");
  EXPECT_TRUE(FolderWritable(dir.Prefix()));
  EXPECT_FALSE(FolderWritable(dir.Prefix() + "missing/"));
  EXPECT_FALSE(FolderWritable(dir.Prefix() + "plain/"));  // through a regular file
  EXPECT_FALSE(FolderWritable(dir.Prefix() + "plain"));   // a file is no folder
  // The probe leaves nothing behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(CreateFoldersTest, MakesMissingParentsAndFailsThroughAFile) {
  testing::TempDir dir;
  dir.Write("plain", "x");
  EXPECT_TRUE(CreateFolders(dir.Prefix() + "a/b/c/").ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b" / "c"));
  EXPECT_TRUE(CreateFolders(dir.Prefix() + "a/b").ok());  // already there
  Status through = CreateFolders(dir.Prefix() + "plain/x/");
  EXPECT_FALSE(through.ok());
#ifdef _WIN32
  EXPECT_EQ(through.kind(), Status::Kind::kNotFound) << through.message();  // Windows' answer
#else
  EXPECT_EQ(through.kind(), Status::Kind::kNotAFolder) << through.message();
#endif
  EXPECT_NE(through.message().find(dir.Prefix() + "plain/x"), std::string::npos)
      << through.message();
}

#ifndef _WIN32
TEST(UserSettingsFolderTest, XdgConfigHomeThenHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
  };
  const Case cases[] = {
      {"/cfg", "/home/op", "/cfg/tarvik/"},
      {std::nullopt, "/home/op", "/home/op/.config/tarvik/"},
      {"", "/home/op", "/home/op/.config/tarvik/"},
      {"relative/cfg", "/home/op", "/home/op/.config/tarvik/"},  // only absolute counts
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(UserSettingsFolder(), c.expected);
  }
}
#else
TEST(UserSettingsFolderTest, AppDataTarvik) {
  ScopedEnv appData("APPDATA", std::string("C:\\Users\\op\\AppData\\Roaming"));
  EXPECT_EQ(UserSettingsFolder(), "C:\\Users\\op\\AppData\\Roaming\\Tarvik\\");
}
#endif

// An installed program's first start: the user's folder is made and the defaults written
// there; nothing is written beside the program.
TEST(LoadStartupSettingsTest, InstalledProgramWritesDefaultsIntoTheUserFolder) {
  testing::TempDir program;
  testing::TempDir config;
#ifdef _WIN32
  ScopedEnv user("APPDATA", config.Prefix() + "roaming");
  const std::string expected = config.Prefix() + "roaming\\Tarvik\\Sorvel.ini";
#else
  ScopedEnv user("XDG_CONFIG_HOME", config.Prefix() + "xdg");
  const std::string expected = config.Prefix() + "xdg/tarvik/Sorvel.ini";
#endif
  ScopedEnv readOnly("TARVIK_PROGRAM_FOLDER_READONLY", std::string("1"));
  RunState state;
  state.Settings.ExeDir = program.Prefix();
  SettingsGrid grid;
  testing::RecordingUi ui;
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui)) << ui.Errors[0];
  EXPECT_EQ(state.Settings.SettingsPath, expected);
  EXPECT_TRUE(PathExists(expected));
  EXPECT_FALSE(PathExists(program.Prefix() + "Sorvel.ini"));
  EXPECT_EQ(state.Settings.DestDir, program.Prefix());  // the defaults, as on any first start
}

}  // namespace
}  // namespace tarvik
