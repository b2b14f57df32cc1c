// Where Sorvel.ini and the output are: beside a portable copy of the program; for an
// installed one the user's own folders, or the settings shared by every user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "export/run_state.h"
#include "platform/files.h"
#include "support/recording_ui.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tarvik {
namespace {

using testing::ScopedEnv;

// A portable copy keeps its settings and output beside itself. An installed one used to
// write them into its own folder (root may write /usr/bin): it must take the user's own
// file, else the shared one, and never ask about its own folder.
TEST(LocateSettingsTest, PortableBesideTheProgramInstalledInTheUserFoldersOrShared) {
  const std::string user = "/home/op/.config/tarvik/Sorvel.ini";
  const std::string shared = "/etc/tarvik/Sorvel.ini";
  struct Case {
    const char* name;
    bool systemFolder;
    std::vector<std::string> existing;  // files and folders that are there
    bool folderWritable;
    const char* userFolder;
    SettingsLocation expected;
  };
  const SettingsLocation portable{.Path = "/opt/t/Sorvel.ini", .DefaultDestDir = "/opt/t/"};
  const SettingsLocation own{
      .Path = user, .InUserFolder = true, .DefaultDestDir = "/home/op/.local/share/tarvik/"};
  const SettingsLocation fromShared{
      .Path = shared, .UserPath = user, .DefaultDestDir = "/home/op/.local/share/tarvik/"};
  const Case cases[] = {
      {"writable folder", false, {}, true, "/home/op/.config/tarvik/", portable},
      {"file there, folder read-only",
       false,
       {"/opt/t/Sorvel.ini"},
       false,
       "/home/op/.config/tarvik/",
       portable},
      // Without a user folder the program's folder stays, and its error shows on saving.
      {"read-only, no user folder", false, {}, false, "", portable},
      {"read-only portable folder", false, {}, false, "/home/op/.config/tarvik/", own},
      {"installed, first start", true, {}, true, "/home/op/.config/tarvik/", own},
      {"installed, stray file beside it",
       true,
       {"/opt/t/Sorvel.ini"},
       true,
       "/home/op/.config/tarvik/",
       own},
      {"installed, shared settings", true, {shared}, true, "/home/op/.config/tarvik/", fromShared},
      {"installed, the user's own beats the shared",
       true,
       {shared, user},
       true,
       "/home/op/.config/tarvik/",
       own},
      {"installed, shared and no user folder",
       true,
       {shared},
       true,
       "",
       {.Path = shared, .DefaultDestDir = "/home/op/.local/share/tarvik/"}},
      {"installed, nowhere",
       true,
       {},
       true,
       "",
       {.DefaultDestDir = "/home/op/.local/share/tarvik/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsPlaces places;
    places.SystemProgramFolder = c.systemFolder;
    std::vector<std::string> asked;
    places.FileExists = [&](const std::string& path) {
      asked.push_back(path);
      return std::find(c.existing.begin(), c.existing.end(), path) != c.existing.end();
    };
    places.FolderWritable = [&](const std::string& folder) {
      asked.push_back(folder);
      return c.folderWritable;
    };
    places.UserFolder = c.userFolder;
    places.DataFolder = "/home/op/.local/share/tarvik/";
    places.SystemFolder = "/etc/tarvik/";
    const SettingsLocation got = LocateSettings("/opt/t/", places);
    EXPECT_EQ(got.Path, c.expected.Path);
    EXPECT_EQ(got.UserPath, c.expected.UserPath);
    EXPECT_EQ(got.InUserFolder, c.expected.InUserFolder);
    EXPECT_EQ(got.DefaultDestDir, c.expected.DefaultDestDir);
    if (c.systemFolder) {
      for (const std::string& path : asked) EXPECT_NE(path.rfind("/opt/t/", 0), 0u) << path;
    }
  }
}

TEST(IsSystemProgramFolderTest, FoldersNamedBinOrInsideProgramFiles) {
#ifndef _WIN32
  struct Case {
    const char* folder;
    bool expected;
  };
  const Case cases[] = {
      {"/usr/bin/", true},
      {"/usr/local/bin/", true},
      {"/opt/tarvik/bin/", true},
      {"/tmp/x/root/usr/bin/", true},
      {"/bin/", true},
      {"/opt/tarvik/", false},
      {"/home/op/binaries/", false},
      {"/home/op/bin.old/", false},
      {"/usr/bin/tarvik/", false},
      {"./", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSystemProgramFolder(c.folder), c.expected) << c.folder;
#else
  ScopedEnv programFiles("ProgramFiles", std::string("C:\\Program Files"));
  ScopedEnv programFiles86("ProgramFiles(x86)", std::string("C:\\Program Files (x86)"));
  struct Case {
    const char* folder;
    bool expected;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Tarvik\\", true}, {"c:\\PROGRAM FILES\\Tarvik\\bin\\", true},
      {"C:/Program Files/Tarvik/", true},    {"C:\\Program Files (x86)\\Tarvik\\", true},
      {"C:\\Program Files\\", true},         {"C:\\Program Filesx\\Tarvik\\", false},
      {"D:\\Tools\\Tarvik\\", false},        {"C:\\Tools\\bin\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSystemProgramFolder(c.folder), c.expected) << c.folder;
#endif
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
TEST(UserFoldersTest, XdgHomesThenHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string settings;
    std::string data;
  };
  const Case cases[] = {
      {"/xdg", "/home/op", "/xdg/tarvik/", "/xdg/tarvik/"},
      {std::nullopt, "/home/op", "/home/op/.config/tarvik/", "/home/op/.local/share/tarvik/"},
      {"", "/home/op", "/home/op/.config/tarvik/", "/home/op/.local/share/tarvik/"},
      // Only an absolute path counts.
      {"relative/xdg", "/home/op", "/home/op/.config/tarvik/", "/home/op/.local/share/tarvik/"},
      {std::nullopt, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    ScopedEnv config("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv data("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(UserSettingsFolder(), c.settings);
    EXPECT_EQ(UserDataFolder(), c.data);
  }
  EXPECT_EQ(SystemSettingsFolder(), "/etc/tarvik/");
}
#else
TEST(UserFoldersTest, AppDataAndLocalAppDataTarvik) {
  ScopedEnv appData("APPDATA", std::string("C:\\Users\\op\\AppData\\Roaming"));
  ScopedEnv localAppData("LOCALAPPDATA", std::string("C:\\Users\\op\\AppData\\Local"));
  EXPECT_EQ(UserSettingsFolder(), "C:\\Users\\op\\AppData\\Roaming\\Tarvik\\");
  EXPECT_EQ(UserDataFolder(), "C:\\Users\\op\\AppData\\Local\\Tarvik\\");
  EXPECT_EQ(SystemSettingsFolder(), "");
}
#endif

// A copy of the program in a system program folder, as a package installs it: a temporary
// usr/bin on Linux, a folder inside a temporary %ProgramFiles% on Windows. The user's folders
// are temporary too, and so is the folder of the shared settings.
class InstalledProgramTest : public ::testing::Test {
 protected:
  InstalledProgramTest()
#ifdef _WIN32
      : programFiles_("ProgramFiles", root.Prefix() + "Program Files"),
        config_("APPDATA", root.Prefix() + "roaming"),
        data_("LOCALAPPDATA", root.Prefix() + "local") {
    program = root.Prefix() + "Program Files\\Tarvik\\";
    userFile = root.Prefix() + "roaming\\Tarvik\\Sorvel.ini";
    dataFolder = root.Prefix() + "local\\Tarvik\\";
#else
      : config_("XDG_CONFIG_HOME", root.Prefix() + "config"),
        data_("XDG_DATA_HOME", root.Prefix() + "data") {
    program = root.Prefix() + "usr/bin/";
    userFile = root.Prefix() + "config/tarvik/Sorvel.ini";
    dataFolder = root.Prefix() + "data/tarvik/";
#endif
    CreateFolders(program);
    CreateFolders(root.Prefix() + "etc");
    state.Settings.ExeDir = program;
    places = SystemSettingsPlaces(program);
    places.SystemFolder = root.Prefix() + "etc/";
  }

  bool Start() { return LoadStartupSettings(state, &grid, ui, places); }
  std::string Shared() const { return root.Read("etc/Sorvel.ini"); }
  // Whatever is in the program's folder.
  std::vector<std::string> ProgramFolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(std::u8string(program.begin(), program.end()))))
      names.push_back(e.path().filename().string());
    return names;
  }

  testing::TempDir root;
  std::string program;
  std::string userFile;
  std::string dataFolder;
  RunState state;
  SettingsPlaces places;
  SettingsGrid grid;
  testing::RecordingUi ui;

 private:
#ifdef _WIN32
  ScopedEnv programFiles_;
#endif
  ScopedEnv config_;
  ScopedEnv data_;
};

// The first start of an installed program: the user's folder is made and the defaults are
// written there, with the user's data folder as the destination; nothing is written beside
// the program.
TEST_F(InstalledProgramTest, FirstStartWritesDefaultsIntoTheUserFolder) {
  ASSERT_TRUE(places.SystemProgramFolder);
  ASSERT_TRUE(Start()) << ui.Errors[0];
  EXPECT_EQ(state.Settings.SettingsPath, userFile);
  EXPECT_TRUE(PathExists(userFile));
  EXPECT_EQ(grid.ValueText(kDestDirRow), dataFolder);
  EXPECT_EQ(state.Settings.DestDir, dataFolder);
  EXPECT_EQ(state.Settings.DefaultDestDir, dataFolder);
  EXPECT_TRUE(ProgramFolderEntries().empty());
}

// --settings names the file, but the default destination stays out of the program's folder.
TEST_F(InstalledProgramTest, NamedSettingsWithAnEmptyDestinationUseTheDataFolder) {
  state.Settings.SettingsPath = root.Write("named.ini", "a=/ama/\r\nb=\r\nc=;\r\nd=\r\n");
  ASSERT_TRUE(Start());
  EXPECT_EQ(state.Settings.DestDir, dataFolder);
  EXPECT_FALSE(PathExists(userFile));
  EXPECT_TRUE(ProgramFolderEntries().empty());
}

// The settings shared by every user: a user who has none of his own starts with their values,
// and nothing is written, neither into them nor into a file of the user's. A save by whoever
// may write them (root here) changes the shared settings.
TEST_F(InstalledProgramTest, SharedSettingsAreReadAndSavedByWhoeverMayWriteThem) {
  const std::string shared = "a=/srv/ama/\r\nb=/srv/out/\r\nc=;\r\nd=NULL\r\n";
  root.Write("etc/Sorvel.ini", shared);
  ASSERT_TRUE(Start());
  EXPECT_EQ(state.Settings.SettingsPath, root.Prefix() + "etc/Sorvel.ini");
  EXPECT_EQ(state.Settings.AmaDir, "/srv/ama/");
  EXPECT_EQ(state.Settings.DestDir, "/srv/out/");
  EXPECT_EQ(Shared(), shared);
  EXPECT_FALSE(PathExists(userFile));

  grid.SetValueText(kDelimiterRow, "t");
  ASSERT_TRUE(SaveAndApplySettings(state, &grid, ui));
  EXPECT_EQ(Shared(), "a=/srv/ama/\r\nb=/srv/out/\r\nc=t\r\nd=NULL\r\n");
  EXPECT_FALSE(PathExists(userFile));
  EXPECT_TRUE(ProgramFolderEntries().empty());
}

// Once the user has a file of his own, the shared settings no longer count for him.
TEST_F(InstalledProgramTest, TheUsersOwnFileBeatsTheShared) {
  root.Write("etc/Sorvel.ini", "a=/srv/ama/\r\nb=/srv/out/\r\nc=;\r\nd=\r\n");
  CreateFolders(FolderOf(userFile));
  root.Write(userFile.substr(root.Prefix().size()), "a=/mine/\r\nb=\r\nc=,\r\nd=\r\n");
  ASSERT_TRUE(Start());
  EXPECT_EQ(state.Settings.SettingsPath, userFile);
  EXPECT_EQ(state.Settings.AmaDir, "/mine/");
  EXPECT_EQ(state.Settings.DestDir, dataFolder);
}

}  // namespace
}  // namespace tarvik
