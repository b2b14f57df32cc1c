#include "load/single_load.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "export/run_state.h"
#include "load/batch_load.h"
#include "support/ama_records.h"
#include "support/output_text.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/test_run_state.h"

namespace tarvik {
namespace {

using testing::HeadOnlyRecords;
using testing::LineIndexes;
using Lines = std::vector<std::string>;

class SingleLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.path() / "out");
    state.Settings.DestDir = dir.Prefix() + "out/";
    state.Seams.Today = [] { return Date{2006, 4, 7}; };
  }
  // Answers the next open-file dialog with the file `name` of the folder.
  void Choose(const std::string& name) { ui.DialogAnswers.push_back(dir.Prefix() + name); }
  std::vector<std::string> OutFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "out"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir;
  testing::RecordingUi ui;
  testing::TestRunState state;
};

TEST_F(SingleLoadTest, OutputIsNamedAfterTheChosenFile) {
  struct Case {
    const char* file;
    const char* output;
  };
  const Case cases[] = {
      {"a.b.ama", "a.txt"},
      {".x", ".txt"},
      {"noext", "noext.txt"},
      {"sub/c.dat", "c.txt"},  // any extension, the folder dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dir.Write(c.file, HeadOnlyRecords(2));
    Choose(c.file);
    LoadResult result = AmaLoadOne(state, ui);
    EXPECT_TRUE(result.Error.ok());
    EXPECT_EQ(result.LinesWritten, 2);
    EXPECT_EQ(LineIndexes(dir.Read(std::string("out/") + c.output)), (Lines{"1", "2"}));
    EXPECT_EQ(ui.Captions.back(), "Загружено: 2 записей.");
    EXPECT_FALSE(state.Switches.SingleFileMode);
  }
  EXPECT_TRUE(ui.Errors.empty());
}

TEST_F(SingleLoadTest, CaptionsAndProgressOfTheRun) {
  dir.Write("a.ama", HeadOnlyRecords(2));
  Choose("a.ama");
  AmaLoadOne(state, ui);
  EXPECT_EQ(ui.Captions, (Lines{"Распаковка *.АМА записей . Ожидайте...",
                                "Загружено: 2 записей."}));
  EXPECT_EQ(ui.ProgressMax, 0);
  EXPECT_EQ(ui.ProgressPosition, 0);
  EXPECT_FALSE(ui.Busy);
}

TEST_F(SingleLoadTest, CancelWritesNothing) {
  for (int i = 0; i < 2; ++i) {
    LoadResult result = AmaLoadOne(state, ui);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(result.LinesWritten, 0);
  }
  // The count of the lines written: 0, not LineCounter - 2 (-1).
  EXPECT_EQ(ui.Captions, (Lines{"Загружено: 0 записей.", "Загружено: 0 записей."}));
  EXPECT_TRUE(OutFiles().empty());
  EXPECT_TRUE(ui.Messages.empty() && ui.Errors.empty());
}

TEST_F(SingleLoadTest, SameFileTwiceAppendsTwice) {
  dir.Write("a.ama", HeadOnlyRecords(1, 5));
  Choose("a.ama");
  Choose("a.ama");
  AmaLoadOne(state, ui);
  EXPECT_EQ(AmaLoadOne(state, ui).LinesWritten, 1);  // counted per load
  EXPECT_EQ(LineIndexes(dir.Read("out/a.txt")), (Lines{"5", "5"}));
}

TEST_F(SingleLoadTest, EmptyFileCreatesEmptyOutput) {
  dir.Write("e.ama", "");
  Choose("e.ama");
  EXPECT_EQ(AmaLoadOne(state, ui).LinesWritten, 0);
  EXPECT_EQ(OutFiles(), (Lines{"e.txt"}));
  EXPECT_EQ(dir.Read("out/e.txt"), "");
}

TEST_F(SingleLoadTest, SwitchesNameTheOutput) {
  dir.Write("a.ama", HeadOnlyRecords(1));
  state.Switches.AllFilesMode = true;
  Choose("a.ama");
  AmaLoadOne(state, ui);
  state.Switches.FixedNameMode = true;
  state.Switches.FixedName = "daily";
  Choose("a.ama");
  AmaLoadOne(state, ui);
  EXPECT_EQ(OutFiles(), (Lines{"07042006.txt", "daily.txt"}));
}

TEST_F(SingleLoadTest, ErrorsAreShownNotHidden) {
  // These used to end with "Загружено: 0 записей." and no word of what went wrong.
  dir.Write("a.ama", HeadOnlyRecords(1));
  dir.Write("file", "x");
  struct Case {
    const char* name;
    std::string chosen;
    std::string destDir;
    std::string inError;  // what the error text names
  };
  const Case cases[] = {
      {"missing file", dir.Prefix() + "missing.ama", dir.Prefix() + "out/", "missing.ama"},
      {"folder chosen", dir.Prefix() + "out", dir.Prefix() + "out/", dir.Prefix() + "out"},
      {"output cannot be created", dir.Prefix() + "a.ama", dir.Prefix() + "file/",
       dir.Prefix() + "file/a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingUi caseUi;
    caseUi.DialogAnswers = {c.chosen};
    state.Settings.DestDir = c.destDir;
    LoadResult result = AmaLoadOne(state, caseUi);
    EXPECT_FALSE(result.Error.ok());
    ASSERT_EQ(caseUi.Errors.size(), 1u);
    EXPECT_NE(caseUi.Errors[0].find(c.inError), std::string::npos) << caseUi.Errors[0];
    EXPECT_EQ(caseUi.Captions.back(), "Загружено: 0 записей.");
    EXPECT_FALSE(state.Decoding.DataBuffer);
    EXPECT_FALSE(state.Switches.SingleFileMode);
    EXPECT_FALSE(caseUi.Busy);
  }
}

TEST_F(SingleLoadTest, FileTooBigIsNamedAndNotRead) {
  const std::string big = dir.Write("big.ama", "");
  std::filesystem::resize_file(big, uint64_t{3} << 30);
  Choose("big.ama");
  LoadResult result = AmaLoadOne(state, ui);
  EXPECT_TRUE(result.Error.ok());
  EXPECT_EQ(ui.Messages,
            (Lines{"Файл " + big + " слишком велик (3221225472 байт) и не загружен."}));
  EXPECT_TRUE(OutFiles().empty());
}

}  // namespace
}  // namespace tarvik
