#include "load/batch_load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "export/run_state.h"
#include "export/statistics.h"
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

class BatchLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.path() / "ama");
    std::filesystem::create_directory(dir.path() / "out");
    state.Settings = {.AmaDir = dir.Prefix() + "ama/", .DestDir = dir.Prefix() + "out/"};
    state.Seams.Today = [] { return Date{2006, 4, 7}; };
    ui.Start = Date{2006, 3, 5};
  }
  void Ama(const std::string& name, const std::string& bytes) { dir.Write("ama/" + name, bytes); }
  std::string Out(const std::string& name) { return dir.Read("out/" + name); }
  bool HasEvent(const std::string& event) { return HasEventIn(ui, event); }
  static bool HasEventIn(const testing::RecordingUi& in, const std::string& event) {
    return std::find(in.Events.begin(), in.Events.end(), event) != in.Events.end();
  }

  testing::TempDir dir;
  testing::RecordingUi ui;
  testing::TestRunState state;
};

TEST_F(BatchLoadTest, OneDayGoesToTheBatchName) {
  Ama("x20060305.ama", HeadOnlyRecords(2, 1));
  Ama("X20060305Y.AMA", HeadOnlyRecords(1, 10));  // capitals match the mask
  Ama("x20060306.ama", HeadOnlyRecords(1, 99));   // another day
  Ama("x20060305.txt", HeadOnlyRecords(1, 98));   // not an AMA file
  dir.Write("out/05032006_1.txt", "old\r\n");
  ui.Days = 1;

  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_TRUE(result.Started);
  EXPECT_TRUE(result.Error.ok());
  EXPECT_EQ(result.LinesWritten, 3);
  Lines lines = LineIndexes(Out("05032006_1.txt"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "old");  // appended behind what the file held
  std::sort(lines.begin() + 1, lines.end());
  EXPECT_EQ(lines, (Lines{"old", "1", "10", "2"}));
  EXPECT_EQ(ui.Captions, (Lines{"Идет загрузка файлов. Ожидайте...",
                                "Поиск и загрузка файлов за 05.03.2006. Ожидайте...",
                                "Загружено: 3 записей."}));
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_FALSE(ui.Busy);
  EXPECT_FALSE(LoadUnderWay(state));
}

TEST_F(BatchLoadTest, ProgressFollowsTheDaysBytes) {
  Ama("x20060305.ama", HeadOnlyRecords(3));
  AmaLoadAll(state, ui);
  // Maximum 100 and position 0 at the start of the day, the maximum grows with the bytes
  // found, the position with the bytes loaded, and it is 0 when the day ends.
  std::vector<std::string> progress;
  for (const std::string& e : ui.Events)
    if (e.rfind("progress", 0) == 0 || e.rfind("busy", 0) == 0) progress.push_back(e);
  EXPECT_EQ(progress, (Lines{"busy: on", "progress-max: 100", "progress: 0", "progress-max: 48",
                             "progress: 48", "progress: 0", "busy: off"}));
}

TEST_F(BatchLoadTest, ThreeDaysAcrossTheYearEnd) {
  ui.Start = Date{2005, 12, 30};
  ui.Days = 3;
  Ama("a20051230.ama", HeadOnlyRecords(1, 1));
  Ama("a20051231.ama", HeadOnlyRecords(2, 2));
  Ama("a20060101.ama", HeadOnlyRecords(1, 4));
  Ama("a20060102.ama", HeadOnlyRecords(1, 5));  // past the range
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_EQ(LineIndexes(Out("30122005_3.txt")), (Lines{"1", "2", "3", "4"}));
  // The lines written, not LineCounter - 2 summed day by day (0 + 2 + 3 = 5).
  EXPECT_EQ(result.LinesWritten, 4);
  EXPECT_EQ(ui.Captions.back(), "Загружено: 4 записей.");
  EXPECT_TRUE(HasEvent("caption: Поиск и загрузка файлов за 01.01.2006. Ожидайте..."));
  EXPECT_EQ(ui.Days, 1);  // the spinner is set back after the batch
}

TEST_F(BatchLoadTest, SearchMasks) {
  struct Case {
    Date day;
    bool allFiles;
    const char* mask;
  };
  const Case cases[] = {
      {{2006, 3, 5}, false, "*20060305*.ama"},
      {{2006, 12, 31}, false, "*20061231*.ama"},
      {{2006, 3, 5}, true, "*.ama"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    state.Switches.AllFilesMode = c.allFiles;
    EXPECT_EQ(DaySearchMask(state, c.day), c.mask);
  }
}

TEST_F(BatchLoadTest, AllFilesModeConvertsEveryFileEachDay) {
  state.Switches.AllFilesMode = true;
  ui.Days = 2;
  Ama("any.ama", HeadOnlyRecords(1, 7));
  Ama("other.AMA", HeadOnlyRecords(1, 8));
  LoadResult result = AmaLoadAll(state, ui);
  Lines lines = LineIndexes(Out("07042006.txt"));  // today's date, whatever the range
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (Lines{"7", "7", "8", "8"}));
  EXPECT_EQ(result.LinesWritten, 4);
  EXPECT_EQ(ui.Captions[1], "Поиск и загрузка файлов. Ожидайте...");
}

TEST_F(BatchLoadTest, FixedNameWinsOverToday) {
  state.Switches.AllFilesMode = true;
  state.Switches.FixedNameMode = true;
  state.Switches.FixedName = "daily";
  Ama("any.ama", HeadOnlyRecords(1));
  AmaLoadAll(state, ui);
  EXPECT_EQ(LineIndexes(Out("daily.txt")), (Lines{"1"}));
}

TEST_F(BatchLoadTest, DayWithoutFilesIsReportedInABox) {
  Ama("x20060306.ama", HeadOnlyRecords(1));
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_EQ(ui.Messages, (Lines{"Файлы за 05.03.2006 не найдены!"}));
  EXPECT_FALSE(result.ErrorFileWritten);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out/05032006_1.txt"));
  EXPECT_EQ(ui.Captions.back(), "Загружено: 0 записей.");
}

TEST_F(BatchLoadTest, DaysWithoutFilesGoToErrorFile) {
  state.Switches.ErrorFileMode = true;
  ui.Days = 2;
  dir.Write("out/error.txt", "an older and longer text of an earlier run\r\n");
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_TRUE(result.ErrorFileWritten);
  // Created afresh for each day: the later day's line only.
  EXPECT_EQ(Out("error.txt"), "files for 06.03.2006 are not found\r\n");

  // A later batch that finds data leaves error.txt in place.
  Ama("x20060305.ama", HeadOnlyRecords(1));
  ui.Days = 1;
  EXPECT_FALSE(AmaLoadAll(state, ui).ErrorFileWritten);
  EXPECT_EQ(Out("error.txt"), "files for 06.03.2006 are not found\r\n");
}

// With "-n error" the load's lines go into error.txt itself; a later day without files used
// to make it afresh and lose them. Only a file without the load's lines is made afresh.
TEST_F(BatchLoadTest, ErrorFileNamedOutputKeepsTheLoadsLines) {
  state.Switches.ErrorFileMode = true;
  state.Switches.FixedNameMode = true;
  state.Switches.FixedName = "error";
  struct Case {
    const char* name;
    std::string dayWithFiles;
    Lines error;  // error.txt afterwards, by the first field of each line
  };
  const Case cases[] = {
      {"files, then none: the note after the lines", "x20060305.ama",
       {"an earlier run's note", "1", "2", "files for 06.03.2006 are not found"}},
      {"none, then files: a fresh note, the lines after it", "x20060306.ama",
       {"files for 05.03.2006 are not found", "1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path() / "ama");
    Ama(c.dayWithFiles, HeadOnlyRecords(2));
    dir.Write("out/error.txt", "an earlier run's note\r\n");
    ui.Days = 2;
    LoadResult result = AmaLoadAll(state, ui);
    EXPECT_TRUE(result.Error.ok()) << result.Error.message();
    EXPECT_TRUE(result.ErrorFileWritten);
    EXPECT_EQ(result.LinesWritten, 2);
    EXPECT_EQ(LineIndexes(Out("error.txt")), c.error);
  }
}

TEST_F(BatchLoadTest, EmptyFiles) {
  // Only an empty file: the day has no data.
  Ama("a20060305.ama", "");
  AmaLoadAll(state, ui);
  EXPECT_EQ(ui.Messages, (Lines{"Файлы за 05.03.2006 не найдены!"}));

  // An empty file beside a non-empty one gives no line and no mismatch.
  Ama("b20060305.ama", HeadOnlyRecords(2));
  ui.Messages.clear();
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_EQ(result.LinesWritten, 2);
  EXPECT_TRUE(ui.Messages.empty());
}

#ifndef _WIN32  // links need privileges on Windows
TEST_F(BatchLoadTest, FileThatCannotBeOpenedGivesMismatchBox) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need privileges on Windows";
#endif
  Ama("a20060305.ama", HeadOnlyRecords(1));
  // A link whose file is gone: listed with a size, but cannot be opened.
  const std::string target = dir.Prefix() + "gone/away.ama";
  std::filesystem::create_symlink(target, dir.path() / "ama/b20060305.ama");
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_EQ(result.LinesWritten, 1);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Ошибка!\rНайдено:" + std::to_string(16 + target.size()) +
                                "байт.\rЗагружено: 16байт.");
  EXPECT_EQ(ui.Captions.back(), "Загружено: 1 записей.");
}
#endif

TEST_F(BatchLoadTest, FolderTextWithoutSeparatorOpensEntriesWhereFound) {
  // "<tmp>/ama" searches <tmp>/ for "ama*20060305*.ama"; the entry found there is opened
  // there, not under "<tmp>/ama" + its name.
  dir.Write("ama_20060305.ama", HeadOnlyRecords(2));
  state.Settings.AmaDir = dir.Prefix() + "ama";
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_EQ(result.LinesWritten, 2);
  EXPECT_TRUE(ui.Messages.empty());
}

TEST_F(BatchLoadTest, FileTooBigIsNamedAndSkipped) {
  // 3 GiB, sparse: beyond DataSize, and beyond what a 32-bit byte total holds.
  const std::string big = dir.Prefix() + "ama/big20060305.ama";
  dir.Write("ama/big20060305.ama", "");
  std::filesystem::resize_file(big, uint64_t{3} << 30);
  Ama("small20060305.ama", HeadOnlyRecords(2));
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_TRUE(result.Error.ok());
  EXPECT_EQ(result.LinesWritten, 2);
  // The one box names the file; the byte totals agree, so there is no mismatch box.
  EXPECT_EQ(ui.Messages,
            (Lines{"Файл " + big + " слишком велик (3221225472 байт) и не загружен."}));
}

TEST_F(BatchLoadTest, UnwritableOutputEndsTheBatch) {
  ui.Days = 3;
  Ama("a20060305.ama", HeadOnlyRecords(1));
  Ama("a20060306.ama", HeadOnlyRecords(1));
  dir.Write("file", "x");
  state.Settings.DestDir = dir.Prefix() + "file/";  // a folder path through a regular file
  LoadResult result = AmaLoadAll(state, ui);
  ASSERT_FALSE(result.Error.ok());
  ASSERT_EQ(ui.Errors.size(), 1u);
  EXPECT_NE(ui.Errors[0].find(state.Settings.DestDir + "05032006_3.txt"), std::string::npos);
  // The rest of the days is skipped: no second search caption, no closing caption, and the
  // spinner keeps its count; the buffer, the cursor and the guard are released.
  EXPECT_EQ(ui.Captions.size(), 2u);
  EXPECT_EQ(ui.Days, 3);
  EXPECT_FALSE(state.Decoding.DataBuffer);
  EXPECT_FALSE(ui.Busy);
  EXPECT_FALSE(LoadUnderWay(state));
}

TEST_F(BatchLoadTest, UnwritableErrorFileEndsTheBatch) {
  state.Switches.ErrorFileMode = true;
  state.Settings.DestDir = dir.Prefix() + "missing/";
  ui.Days = 2;
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_FALSE(result.Error.ok());
  EXPECT_FALSE(result.ErrorFileWritten);
  ASSERT_EQ(ui.Errors.size(), 1u);
  EXPECT_NE(ui.Errors[0].find("missing/error.txt"), std::string::npos);
  EXPECT_EQ(ui.Captions.size(), 2u);
}

TEST_F(BatchLoadTest, EmptyAmaFolderShowsPathBox) {
  state.Settings.AmaDir.clear();
  ui.Days = 5;
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_EQ(ui.Messages, (Lines{"Не указан путь к файлам *.AMA\r(пункт меню ПАРАМЕТРЫ)"}));
  EXPECT_TRUE(ui.Captions.empty());
  EXPECT_EQ(ui.Days, 1);
  EXPECT_TRUE(result.Started);
}

TEST_F(BatchLoadTest, DayCountBelowOneConvertsNothing) {
  Ama("a20060305.ama", HeadOnlyRecords(1));
  ui.Days = 0;
  AmaLoadAll(state, ui);
  EXPECT_EQ(ui.Captions.back(), "Загружено: 0 записей.");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out/05032006_0.txt"));
}

struct RecordingObserver : ConversionObserver {
  void ConversionDone(const ConversionStatistics& run) override { Sources.push_back(run.SourcePath); }
  std::vector<std::string> Sources;
};

TEST_F(BatchLoadTest, ObserverLearnsEachConvertedFile) {
  // The validation report names each file by the path the load opened it under.
  Ama("a20060305.ama", HeadOnlyRecords(1));
  dir.Write("ama_20060305.ama", HeadOnlyRecords(1));
  RecordingObserver observer;
  state.Seams.Observer = &observer;
  state.Settings.AmaDir = dir.Prefix() + "ama";  // finds the second file only, in the parent folder
  AmaLoadAll(state, ui);
  EXPECT_EQ(observer.Sources, (Lines{dir.Prefix() + "ama_20060305.ama"}));
  EXPECT_TRUE(state.Counting.DataPath.empty());
}

// A Ui whose window events start another batch, as a click on the search button during a
// load would.
class ReentrantUi : public testing::RecordingUi {
 public:
  void ProcessPendingEvents() override {
    if (state && !inner) inner = AmaLoadAll(*state, *this);
  }
  RunState* state = nullptr;
  std::optional<LoadResult> inner;
};

TEST_F(BatchLoadTest, SecondLoadIsRefusedWhileOneRuns) {
  Ama("a20060305.ama", HeadOnlyRecords(2));
  ReentrantUi reentrant;
  reentrant.state = &state;
  LoadResult outer = AmaLoadAll(state, reentrant);
  ASSERT_TRUE(reentrant.inner.has_value());
  EXPECT_FALSE(reentrant.inner->Started);
  EXPECT_TRUE(outer.Started);
  EXPECT_EQ(LineIndexes(Out("05032006_1.txt")), (Lines{"1", "2"}));  // converted once
  EXPECT_FALSE(LoadUnderWay(state));
}

// A Ui whose window events act once the first file of a batch is converted (the batch moves
// the progress bar past 0 after each file), as a click or a close of the window between two
// files would.
class BetweenFilesUi : public testing::RecordingUi {
 public:
  void SetProgressPosition(int64_t value) override {
    testing::RecordingUi::SetProgressPosition(value);
    if (value > 0 && afterFirstFile) std::exchange(afterFirstFile, nullptr)();
  }
  std::function<void()> afterFirstFile;
};

// Closing the window between two files: the next file of the day and the next day are not
// started, and neither the size check nor the not-found box speaks for the stopped day.
TEST_F(BatchLoadTest, StopBetweenFilesStartsNoOtherFileOrDay) {
  Ama("a20060305.ama", HeadOnlyRecords(2, 1));
  Ama("b20060305.ama", HeadOnlyRecords(2, 10));
  Ama("c20060306.ama", HeadOnlyRecords(1, 20));
  RecordingObserver observer;  // learns of every file that reaches a conversion run
  state.Seams.Observer = &observer;
  BetweenFilesUi between;
  between.Days = 2;
  between.afterFirstFile = [&] { state.StopRequested = true; };
  LoadResult result = AmaLoadAll(state, between);
  EXPECT_TRUE(result.Error.ok());
  EXPECT_EQ(result.LinesWritten, 2);
  EXPECT_EQ(observer.Sources.size(), 1u);
  EXPECT_EQ(LineIndexes(Out("05032006_2.txt")), (Lines{"1", "2"}));  // a day's files by name
  EXPECT_TRUE(between.Messages.empty());
  EXPECT_FALSE(HasEventIn(between, "caption: Поиск и загрузка файлов за 06.03.2006. Ожидайте..."));
  EXPECT_FALSE(LoadUnderWay(state));

  // The next load starts afresh.
  ui.Days = 1;
  ui.Start = Date{2006, 3, 6};
  AmaLoadAll(state, ui);
  EXPECT_EQ(LineIndexes(Out("06032006_1.txt")), (Lines{"20"}));
}

// A destination chosen while a batch runs is where the files after the choice go; the
// batch's output keeps its name.
TEST_F(BatchLoadTest, DestinationChangedBetweenFilesAppliesToTheNext) {
  std::filesystem::create_directory(dir.path() / "out2");
  Ama("a20060305.ama", HeadOnlyRecords(2, 1));
  Ama("c20060306.ama", HeadOnlyRecords(1, 20));
  BetweenFilesUi between;
  between.Days = 2;
  between.afterFirstFile = [&] { state.Settings.DestDir = dir.Prefix() + "out2/"; };
  AmaLoadAll(state, between);
  EXPECT_EQ(LineIndexes(Out("05032006_2.txt")), (Lines{"1", "2"}));
  EXPECT_EQ(LineIndexes(dir.Read("out2/05032006_2.txt")), (Lines{"20"}));
}

}  // namespace
}  // namespace tarvik
