// Faults at the seam of the settings file: a file that reads without end or never opens, a
// disk that refuses the saved settings, and files that their user may not read or write, or
// that belong to another user.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "export/run_state.h"
#include "platform/files.h"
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
// save must still write the settings file itself, in place.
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

// The unprivileged user that the tests become to meet permissions: the tests run as root,
// whom no permission bit stops.
constexpr uid_t kNobody = 65534;

// Runs `body` in a child process as nobody (user and group 65534, no other groups) and
// returns the text it returned. The child ends with _exit: nothing of this process (its
// temporary folders) is cleaned up twice.
std::string AsNobody(const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    const std::string text =
        ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0
            ? body()
            : std::string("could not become nobody");
    ssize_t written = ::write(pipeEnds[1], text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char chunk[512];
  ssize_t n;
  while ((n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0) text.append(chunk, n);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return text;
}

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
};

// "uid:gid mode", the owner, group and permission bits of a file as a text to compare.
std::string OwnerText(const Owner& owner) {
  char text[64];
  std::snprintf(text, sizeof text, "%u:%u %04o", static_cast<unsigned>(owner.uid),
                static_cast<unsigned>(owner.gid), static_cast<unsigned>(owner.mode));
  return text;
}

std::string OwnerOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return OwnerText(Owner{st.st_uid, st.st_gid, st.st_mode & 07777});
}

void SetOwner(const std::string& path, const Owner& owner) {
  ASSERT_EQ(::chown(path.c_str(), owner.uid, owner.gid), 0);
  ASSERT_EQ(::chmod(path.c_str(), owner.mode), 0);
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  return names;
}

const std::string kOldSettings = "a=/ama/\r\nb=/out/\r\nc=;\r\nd=\r\n";

// A save that may write keeps the file's owner, group and mode: the text used to be written
// beside it by whoever saved and renamed over it, so another user's file became root's with
// mode 0644. Root may give the new file away; anyone else (nobody writing a file of root's
// group) has it written in place instead.
TEST_F(SettingsFaultTest, SaveKeepsTheOwnerAndModeOfTheFile) {
  struct Case {
    const char* name;
    Owner owner;
    bool asNobody;
  };
  const Case cases[] = {
      {"another user's, root saves", {kNobody, kNobody, 0640}, false},
      {"read-only to its owner, root saves", {kNobody, 0, 0444}, false},
      {"root's, group-writable for nobody, who saves", {0, kNobody, 0664}, true},
  };
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("Sorvel.ini", kOldSettings);
    SetOwner(path, c.owner);
    auto save = [&] {
      RunState s;
      s.Settings.ExeDir = dir.Prefix();
      s.Settings.SettingsPath = path;
      SettingsGrid grid;
      testing::RecordingUi u;
      if (!LoadStartupSettings(s, &grid, u)) return "not loaded: " + u.Errors[0];
      grid.SetValueText(kNullTextRow, "NULL");
      if (!SaveAndApplySettings(s, &grid, u)) return "not saved: " + u.Errors[0];
      return std::string("saved");
    };
    EXPECT_EQ(c.asNobody ? AsNobody(save) : save(), "saved");
    EXPECT_EQ(dir.Read("Sorvel.ini"), "a=/ama/\r\nb=/out/\r\nc=;\r\nd=NULL\r\n");
    EXPECT_EQ(OwnerOf(path), OwnerText(c.owner));
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"Sorvel.ini"});
  }
}

// As nobody: loads the settings file `path` with ExeDir the test's folder, then saves it with
// a NULL text; says how far it came and the first error.
std::string LoadAndSaveAsNobody(const std::string& path) {
  return AsNobody([&] {
    RunState s;
    s.Settings.ExeDir = FolderOf(path);
    s.Settings.SettingsPath = path;
    SettingsGrid grid;
    testing::RecordingUi u;
    if (!LoadStartupSettings(s, &grid, u)) return "not loaded: " + u.Errors.at(0);
    grid.SetValueText(kNullTextRow, "NULL");
    if (!SaveAndApplySettings(s, &grid, u)) {
      return "loaded; not saved: " + u.Errors.at(0) +
             (s.Settings.NullText.empty() ? "" : "; applied");
    }
    return std::string("saved");
  });
}

// A file its user may not write, in a folder he may: the save used to write beside it and
// rename over it, which the folder allows, so a read-only file was replaced. It is refused
// with the system's text, and the file keeps its text and its owner. A file he may not read
// used to be taken for a missing one and replaced with the defaults: it is reported.
TEST_F(SettingsFaultTest, FilesTheUserMayNotWriteOrReadAreLeftAsTheyWere) {
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  struct Case {
    const char* name;
    mode_t mode;  // of root's file
    std::string expected;
  };
  const std::string path = dir.Prefix() + "Sorvel.ini";
  const Case cases[] = {
      {"read-only", 0644, "loaded; not saved: " + path + ": " + std::strerror(EACCES)},
      {"unreadable", 0600, "not loaded: " + path + ": " + std::strerror(EACCES)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("Sorvel.ini", kOldSettings);
    SetOwner(path, Owner{0, 0, c.mode});
    EXPECT_EQ(LoadAndSaveAsNobody(path), c.expected);
    EXPECT_EQ(dir.Read("Sorvel.ini"), kOldSettings);
    EXPECT_EQ(OwnerOf(path), OwnerText(Owner{0, 0, c.mode}));
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"Sorvel.ini"});
  }
}

// A settings file that is not there, in a folder its user may not write (a mistyped
// --settings): the system's text alone said "Permission denied", as if the file were there.
TEST_F(SettingsFaultTest, AMissingFileThatCannotBeMadeIsSaidToBeMissing) {
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string path = dir.Prefix() + "nothere.ini";
  EXPECT_EQ(LoadAndSaveAsNobody(path), "not loaded: " + path + ": " + std::strerror(EACCES) +
                         " (the settings file is not there, and it could not be made with the "
                         "default settings)");
  EXPECT_TRUE(NamesIn(dir.path()).empty());
}

// The shared settings are read by a user who may not write them. His first save used to be
// refused (or, beside and renamed, to replace them); it makes his own file instead, which
// is his settings file from then on, and the shared file stays as it was.
TEST_F(SettingsFaultTest, ASaveOfSharedSettingsTheUserMayNotWriteMakesHisOwnFile) {
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string shared =
      dir.Write("etc/Sorvel.ini", "a=/srv/ama/\r\nb=/srv/out/\r\nc=;\r\nd=\r\n");
  dir.Write("home/keep", "");
  ASSERT_EQ(::chown((dir.Prefix() + "home").c_str(), kNobody, kNobody), 0);
  SettingsPlaces places = SystemSettingsPlaces(dir.Prefix() + "usr/bin/");
  places.UserFolder = dir.Prefix() + "home/config/tarvik/";
  places.DataFolder = dir.Prefix() + "home/data/tarvik/";
  places.SystemFolder = dir.Prefix() + "etc/";
  const std::string outcome = AsNobody([&] {
    std::string text;
    for (int start = 1; start <= 2; ++start) {
      RunState s;
      s.Settings.ExeDir = dir.Prefix() + "usr/bin/";
      SettingsGrid grid;
      testing::RecordingUi u;
      if (!LoadStartupSettings(s, &grid, u, places)) return "not loaded: " + u.Errors.at(0);
      text += s.Settings.SettingsPath + " " + s.Settings.AmaDir + " " +
              std::string(1, s.Settings.Delimiter) + "; ";
      grid.SetValueText(kDelimiterRow, "t");
      if (start == 1 && !SaveAndApplySettings(s, &grid, u)) return "not saved: " + u.Errors.at(0);
    }
    return text;
  });
  EXPECT_EQ(outcome, shared + " /srv/ama/ ;; " + places.UserFolder + "Sorvel.ini /srv/ama/ \t; ");
  EXPECT_EQ(dir.Read("etc/Sorvel.ini"), "a=/srv/ama/\r\nb=/srv/out/\r\nc=;\r\nd=\r\n");
  EXPECT_EQ(dir.Read("home/config/tarvik/Sorvel.ini"),
            "a=/srv/ama/\r\nb=/srv/out/\r\nc=t\r\nd=\r\n");
}

}  // namespace
}  // namespace tarvik

#endif  // _WIN32
