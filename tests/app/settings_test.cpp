#include "app/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "export/run_state.h"
#include "platform/cp1251.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tarvik {
namespace {

// The keys of the four rows as CP1251 bytes.
const std::string kKey1 =
    "\xCF\xF3\xF2\xFC\x20\xEA\x20\xF4\xE0\xE9\xEB\xE0\xEC\x20\x2A\x2E\xE0\xEC\xE0";  // Путь к файлам *.ама
const std::string kKey2 =
    "\xCF\xF3\xF2\xFC\x20\xEA\x20\xEF\xE0\xEF\xEA\xE5\x20"
    "\xED\xE0\xE7\xED\xE0\xF7\xE5\xED\xE8\xFF";                                   // Путь к папке назначения
const std::string kKey3 = "\xD0\xE0\xE7\xE4\xE5\xEB\xE8\xF2\xE5\xEB\xFC (t-tab)";  // Разделитель (t-tab)
const std::string kKey4 = "\xD1\xE8\xEC\xE2\xEE\xEB NULL";                        // Символ NULL

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.Settings.ExeDir = dir.Prefix();
    state.Settings.SettingsPath = dir.Prefix() + "Sorvel.ini";
  }
  void WriteSettings(const std::string& bytes) { dir.Write("Sorvel.ini", bytes); }
  std::string SettingsBytes() { return dir.Read("Sorvel.ini"); }

  testing::TempDir dir;
  testing::RecordingUi ui;
  RunState state;
  SettingsGrid grid;
};

TEST(SplitSettingsTextTest, LineEndsAndZeroByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"crlf", "a=1\r\nb=2\r\n", {"a=1", "b=2"}},
      {"lone cr and lf", "a=1\rb=2\nc=3", {"a=1", "b=2", "c=3"}},
      {"lf cr is two ends", "a\n\rb", {"a", "", "b"}},
      {"empty lines kept", "a\r\n\r\nb", {"a", "", "b"}},
      {"zero byte ends the text", std::string("a=1\r\nb=2\0c=3\r\n", 14), {"a=1", "b=2"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitSettingsText(c.bytes), c.lines);
  }
}

TEST(SettingsKeyTest, KeysAreCp1251AsQuoted) {
  EXPECT_EQ(SettingsKey(kAmaDirRow), kKey1);
  EXPECT_EQ(SettingsKey(kDestDirRow), kKey2);
  EXPECT_EQ(SettingsKey(kDelimiterRow), kKey3);
  EXPECT_EQ(SettingsKey(kNullTextRow), kKey4);
}

TEST_F(SettingsTest, FirstStartWritesDefaults) {
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  EXPECT_EQ(SettingsBytes(), kKey1 + "=T:\\transfer\\\r\n" + kKey2 + "=" + dir.Prefix() +
                                 "\r\n" + kKey3 + "=,\r\n" + kKey4 + "=\r\n");
  EXPECT_EQ(state.Settings.AmaDir, "T:\\transfer\\");
  EXPECT_EQ(state.Settings.DestDir, dir.Prefix());
  EXPECT_EQ(state.Settings.Delimiter, ',');
  EXPECT_EQ(state.Settings.NullText, "");
  EXPECT_TRUE(ui.Errors.empty());
}

TEST_F(SettingsTest, SettingsPathIsFormedFromExeDir) {
  state.Settings.SettingsPath.clear();
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  EXPECT_EQ(state.Settings.SettingsPath, dir.Prefix() + "Sorvel.ini");
  EXPECT_FALSE(SettingsBytes().empty());
}

TEST_F(SettingsTest, RowsAreTakenByPositionNotByKey) {
  WriteSettings(kKey4 + "=/ama/\r\n" + kKey3 + "=/out/\r\n" + kKey2 + "=;\r\n" + kKey1 +
                "=NULL\r\n");
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  EXPECT_EQ(state.Settings.AmaDir, "/ama/");
  EXPECT_EQ(state.Settings.DestDir, "/out/");
  EXPECT_EQ(state.Settings.Delimiter, ';');
  EXPECT_EQ(state.Settings.NullText, "NULL");
}

TEST_F(SettingsTest, ShortFileReadsMissingRowsAsEmpty) {
  const std::string text = "k=/ama/\nk2=/out/";
  WriteSettings(text);
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  EXPECT_EQ(state.Settings.Delimiter, ',');
  EXPECT_EQ(state.Settings.NullText, "");
  EXPECT_EQ(SettingsBytes(), text);  // only read, not rewritten
  // The grid shows all four rows, the missing ones with their keys.
  ASSERT_EQ(grid.Lines.size(), 4u);
  EXPECT_EQ(grid.Lines[2], kKey3 + "=");
  EXPECT_EQ(grid.Lines[3], kKey4 + "=");
}

TEST_F(SettingsTest, ValuesByTheRulesOfEachRow) {
  struct Case {
    const char* name;
    std::string line;      // the whole line of the row
    size_t row;
    std::string expected;  // the value that reaches the run state
  };
  const Case cases[] = {
      {"t is tab", "k=t", kDelimiterRow, "\t"},
      {"tab is tab", "k=tab", kDelimiterRow, "\t"},
      {"capital T is T", "k=T", kDelimiterRow, "T"},
      {"semicolon", "k=;", kDelimiterRow, ";"},
      {"first character only", "k=;;", kDelimiterRow, ";"},
      {"empty delimiter is comma", "k=", kDelimiterRow, ","},
      {"value after the first =", "k==;", kDelimiterRow, "="},
      {"NULL text whole", "k=N/A x", kNullTextRow, "N/A x"},
      {"NULL text with =", "k=a=b", kNullTextRow, "a=b"},
      {"line without = is the value", "NULL", kNullTextRow, "NULL"},
      {"empty AMA folder is the default", "k=", kAmaDirRow, "T:\\transfer\\"},
      {"AMA folder without separator kept", "k=/data/ama", kAmaDirRow, "/data/ama"},
      {"empty destination is the default one", "k=", kDestDirRow, "DEST/"},
      {"CP1251 folder becomes UTF-8", "k=/\xC0\xCC\xC0/", kAmaDirRow, "/АМА/"},
      {"NULL text stays CP1251", "k=\xCD\xC5\xD2", kNullTextRow, "\xCD\xC5\xD2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsGrid g;
    g.Lines = {"a=/ama/", "b=/out/", "c=,", "d="};
    g.Lines[c.row] = c.line;
    RunState s;
    s.Settings.DefaultDestDir = "DEST/";
    ApplySettings(g, s);
    const std::string got[] = {s.Settings.AmaDir, s.Settings.DestDir,
                               std::string(1, s.Settings.Delimiter), s.Settings.NullText};
    EXPECT_EQ(got[c.row], c.expected);
  }
}

TEST_F(SettingsTest, Cp1251KeysAndExtraLinesSurviveSave) {
  const std::string text = kKey1 + "=/ama/\r\n" + kKey2 + "=/out/\r\n" + kKey3 + "=t\r\n" +
                           kKey4 + "=\xCD\xC5\xD2\r\n" + "extra line\r\n";
  WriteSettings(text);
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  ASSERT_TRUE(SaveAndApplySettings(state, &grid, ui));
  EXPECT_EQ(SettingsBytes(), text);
  EXPECT_EQ(grid.Lines.size(), 5u);
}

TEST_F(SettingsTest, SaveWritesCrLfWhateverTheFileHad) {
  WriteSettings("a=1\nb=2\rc=3\nd=4");
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  ASSERT_TRUE(SaveAndApplySettings(state, &grid, ui));
  EXPECT_EQ(SettingsBytes(), "a=1\r\nb=2\r\nc=3\r\nd=4\r\n");
}

TEST_F(SettingsTest, UnwritableSettingsEndStartWithErrorBox) {
  // A settings path through a regular file can be neither read nor written, even as root.
  dir.Write("file", "x");
  state.Settings.SettingsPath = dir.Prefix() + "file/Sorvel.ini";
  EXPECT_FALSE(LoadStartupSettings(state, &grid, ui));
  ASSERT_EQ(ui.Errors.size(), 1u);
  EXPECT_NE(ui.Errors[0].find(state.Settings.SettingsPath), std::string::npos) << ui.Errors[0];
  EXPECT_TRUE(state.Settings.AmaDir.empty());  // nothing applied
  EXPECT_TRUE(grid.Lines.empty());
}

TEST_F(SettingsTest, ChosenFolderIsInForceAndSaved) {
  WriteSettings("a=/ama/\r\nb=/out/\r\nc=;\r\nd=\r\n");
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  grid.SetValueText(kDelimiterRow, "t");  // typed but not applied
  ui.DialogAnswers = {std::string("/new/ama/x20060305.ama")};
  ASSERT_TRUE(ChooseAmaFolder(state, &grid, ui));
  EXPECT_EQ(state.Settings.AmaDir, "/new/ama/");
  EXPECT_EQ(SettingsBytes(), "a=/new/ama/\r\nb=/out/\r\nc=t\r\nd=\r\n");
  EXPECT_EQ(state.Settings.Delimiter, ';');  // only the folder is derived again

  ui.DialogAnswers = {std::string("/new/out/y.txt")};
  ASSERT_TRUE(ChooseDestFolder(state, &grid, ui));
  EXPECT_EQ(state.Settings.DestDir, "/new/out/");
  EXPECT_EQ(grid.Value(kDestDirRow), "/new/out/");
}

TEST_F(SettingsTest, CancelledFolderDialogChangesNothing) {
  WriteSettings("a=/ama/\r\nb=/out/\r\nc=;\r\nd=\r\n");
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  EXPECT_FALSE(ChooseAmaFolder(state, &grid, ui));
  EXPECT_FALSE(ChooseDestFolder(state, &grid, ui));
  EXPECT_EQ(ui.DialogCalls, 2);
  EXPECT_EQ(state.Settings.AmaDir, "/ama/");
  EXPECT_EQ(state.Settings.DestDir, "/out/");
  EXPECT_EQ(SettingsBytes(), "a=/ama/\r\nb=/out/\r\nc=;\r\nd=\r\n");
}

TEST_F(SettingsTest, SaveErrorsEndTheActions) {
  WriteSettings("a=/ama/\r\nb=/out/\r\nc=;\r\nd=\r\n");
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  dir.Write("file", "x");
  state.Settings.SettingsPath = dir.Prefix() + "file/Sorvel.ini";

  // The chosen folder is in force and in the grid already when saving fails.
  ui.DialogAnswers = {std::string("/new/ama/x.ama")};
  EXPECT_FALSE(ChooseAmaFolder(state, &grid, ui));
  EXPECT_EQ(state.Settings.AmaDir, "/new/ama/");
  EXPECT_EQ(grid.Value(kAmaDirRow), "/new/ama/");

  // ConfSave does not apply a grid it could not save.
  grid.SetValueText(kDelimiterRow, "t");
  EXPECT_FALSE(SaveAndApplySettings(state, &grid, ui));
  EXPECT_EQ(state.Settings.Delimiter, ';');
  EXPECT_EQ(ui.Errors.size(), 2u);
}

TEST_F(SettingsTest, ConfSaveBringsGridFoldersBackIntoForce) {
  WriteSettings("a=/ama/\r\nb=/out/\r\nc=;\r\nd=\r\n");
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  state.Settings.AmaDir = "/from/switch/";  // as "-s" leaves it
  ASSERT_TRUE(SaveAndApplySettings(state, &grid, ui));
  EXPECT_EQ(state.Settings.AmaDir, "/ama/");
}

// A program folder whose name CP1251 cannot hold ("café"): the defaults used to write it as
// "caf?", so the next start sent the output to a folder that is not there. The file is
// written as UTF-8 behind a byte order mark, and the next start reads it back.
TEST_F(SettingsTest, ProgramFolderOutsideCp1251WorksAcrossTwoStarts) {
  const std::string exeDir = dir.Prefix() + "caf\xC3\xA9/";
  dir.Write("caf\xC3\xA9/keep", "");
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    RunState s;
    s.Settings.ExeDir = exeDir;
    SettingsGrid g;
    ASSERT_TRUE(LoadStartupSettings(s, &g, ui));
    EXPECT_EQ(s.Settings.SettingsPath, exeDir + "Sorvel.ini");
    EXPECT_EQ(s.Settings.DestDir, exeDir);
    EXPECT_EQ(g.Encoding, SettingsEncoding::kUtf8);
  }
  EXPECT_EQ(dir.Read("caf\xC3\xA9/Sorvel.ini"), "\xEF\xBB\xBF" + Cp1251ToUtf8(kKey1) +
                                                    "=T:\\transfer\\\r\n" + Cp1251ToUtf8(kKey2) +
                                                    "=" + exeDir + "\r\n" + Cp1251ToUtf8(kKey3) +
                                                    "=,\r\n" + Cp1251ToUtf8(kKey4) + "=\r\n");
  EXPECT_TRUE(ui.Errors.empty());
}

// A CP1251 file stays CP1251, every untouched line byte for byte (0x98, which CP1251 leaves
// undefined, too), while the folders chosen fit in CP1251; a folder that does not fit turns
// the file into UTF-8, with nothing of the other lines lost.
TEST_F(SettingsTest, ChosenFoldersKeepTheFileCp1251WhileTheyFit) {
  const std::string rest =
      kKey2 + "=/out/\r\n" + kKey3 + "=;\r\n" + kKey4 + "=\xCD\xC5\xD2\r\n" + "extra \x98\r\n";
  WriteSettings(kKey1 + "=/ama/\r\n" + rest);
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  ui.DialogAnswers = {std::string("/\xD0\x90\xD0\x9C\xD0\x90/x.ama")};  // /АМА/
  ASSERT_TRUE(ChooseAmaFolder(state, &grid, ui));
  EXPECT_EQ(SettingsBytes(), kKey1 + "=/\xC0\xCC\xC0/\r\n" + rest);

  ui.DialogAnswers = {std::string("/home/Jos\xC3\xA9/x.ama")};  // José
  ASSERT_TRUE(ChooseAmaFolder(state, &grid, ui));
  EXPECT_EQ(state.Settings.AmaDir, "/home/Jos\xC3\xA9/");
  EXPECT_EQ(SettingsBytes(),
            "\xEF\xBB\xBF" + Cp1251ToUtf8(kKey1) + "=/home/Jos\xC3\xA9/\r\n" + Cp1251ToUtf8(rest));
  EXPECT_EQ(state.Settings.NullText, "\xCD\xC5\xD2");  // the output's CP1251, as before

  // Saved once as UTF-8, the file stays so, also for a folder that CP1251 would hold.
  ui.DialogAnswers = {std::string("/ama/x.ama")};
  ASSERT_TRUE(ChooseAmaFolder(state, &grid, ui));
  EXPECT_EQ(SettingsBytes().rfind("\xEF\xBB\xBF" + Cp1251ToUtf8(kKey1) + "=/ama/\r\n", 0), 0u);
}

// A file that a Linux editor saved as UTF-8 with a byte order mark is read as UTF-8: its
// folders are paths, its delimiter and NULL text reach the output as CP1251 bytes; a save
// keeps the mark.
TEST_F(SettingsTest, Utf8FileWithByteOrderMarkIsReadAsUtf8) {
  WriteSettings(
      "\xEF\xBB\xBF"
      "a=/\xD0\x90\xD0\x9C\xD0\x90/\nb=/out/\nc=\xE2\x84\x96\nd=\xD0\x9D\xD0\x95\xD0\xA2\n");
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  EXPECT_EQ(grid.Encoding, SettingsEncoding::kUtf8);
  EXPECT_EQ(grid.Key(kAmaDirRow), "a");  // the mark is no part of the first key
  EXPECT_EQ(state.Settings.AmaDir, "/\xD0\x90\xD0\x9C\xD0\x90/");  // /АМА/
  EXPECT_EQ(state.Settings.Delimiter, '\xB9');                     // № in CP1251
  EXPECT_EQ(state.Settings.NullText, "\xCD\xC5\xD2");              // НЕТ in CP1251
  ASSERT_TRUE(SaveAndApplySettings(state, &grid, ui));
  EXPECT_EQ(SettingsBytes(),
            "\xEF\xBB\xBF"
            "a=/\xD0\x90\xD0\x9C\xD0\x90/\r\nb=/out/"
            "\r\nc=\xE2\x84\x96\r\nd=\xD0\x9D\xD0\x95\xD0\xA2\r\n");
}

#ifdef _WIN32
// A file with the read-only attribute is refused with the system's text and keeps its text,
// although its folder would take a new file beside it. (On POSIX, where the tests run as
// root whom no permission stops, the settings fault tests do this as an unprivileged user.)
TEST_F(SettingsTest, ReadOnlyFileIsRefusedAndKept) {
  const std::string old = "a=/ama/\r\nb=/out/\r\nc=;\r\nd=\r\n";
  WriteSettings(old);
  ASSERT_TRUE(LoadStartupSettings(state, &grid, ui));
  const std::filesystem::path file = dir.path() / "Sorvel.ini";
  std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  grid.SetValueText(kNullTextRow, "NULL");
  EXPECT_FALSE(SaveAndApplySettings(state, &grid, ui));
  std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  ASSERT_EQ(ui.Errors.size(), 1u);
  EXPECT_EQ(ui.Errors[0].rfind(state.Settings.SettingsPath + ": ", 0), 0u) << ui.Errors[0];
  EXPECT_EQ(SettingsBytes(), old);
  EXPECT_EQ(state.Settings.NullText, "");
}
#endif

TEST(SettingsGridTest, SetValueRewritesTheLineAndAddsMissingRows) {
  SettingsGrid grid;
  grid.Lines = {"key=old=x"};
  grid.SetValueText(0, "new");
  EXPECT_EQ(grid.Lines[0], "key=new");
  grid.SetValueText(2, ";");
  ASSERT_EQ(grid.Lines.size(), 3u);
  EXPECT_EQ(grid.Lines[1], kKey2 + "=");
  EXPECT_EQ(grid.Lines[2], kKey3 + "=;");
}

}  // namespace
}  // namespace tarvik
