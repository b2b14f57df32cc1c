// The ledger of converted files (--once) and the days done of a catching-up run
// (--since-last): their lines, the look-up, and loads that heed them, on real files.
#include "load/ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "export/convert.h"
#include "export/run_state.h"
#include "export/statistics.h"
#include "load/batch_load.h"
#include "load/single_load.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "support/ama_records.h"
#include "support/output_text.h"
#include "support/recording_ui.h"
#include "support/silent_ui.h"
#include "support/temp_dir.h"
#include "support/test_run_state.h"

namespace tarvik {
namespace {

using testing::HeadOnlyRecords;
using testing::LineIndexes;
using Lines = std::vector<std::string>;

TEST(ContentHashTest, Xxh3Of128BitsHighHalfFirst) {
  // XXH3-128 of "abc" and of nothing, as xxHash's own tools print them.
  const std::string abc = "abc";
  EXPECT_EQ(ContentHash(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()),
            "06b05ab6733a618578af5f94892f3950");
  EXPECT_EQ(ContentHash(nullptr, 0), "99aa06d3014798d86001c324468d497f");
}

TEST(LedgerLineTest, FieldsAndTheirEscapes) {
  const LedgerEntry entry{"0123456789abcdef0123456789abcdef", 837, "05012026_1.txt",
                          "2026-01-06T02:00:05Z", "/srv/ama/a\t%\n_20260105.ama"};
  EXPECT_EQ(LedgerLine(entry),
            "0123456789abcdef0123456789abcdef\t837\t05012026_1.txt\t2026-01-06T02:00:05Z\t"
            "/srv/ama/a%09%25%0a_20260105.ama\n");
}

TEST(LedgerLineTest, LookUpByHashSizeAndOutput) {
  const std::string h1(32, 'a'), h2(32, 'b');
  const std::string text =
      LedgerLine({h1, 10, "05012026_1.txt", "2026-01-06T02:00:05Z", "/ama/x.ama"}) +
      "garbage line\n" + "\n" +
      LedgerLine({h2, 20, "out%\t.txt", "2026-01-07T02:00:05Z", "/ama/y.ama"}) +
      LedgerLine({h1, 10, "daily.txt", "2026-01-08T02:00:05Z", "/ama/z.ama"});
  struct Case {
    const char* name;
    std::string text;
    std::string hash;
    int64_t size;
    std::string output;
    std::optional<std::string> time;  // of the entry found, none when none is
  };
  const Case cases[] = {
      {"first line", text, h1, 10, "05012026_1.txt", "2026-01-06T02:00:05Z"},
      {"same file, another output", text, h1, 10, "daily.txt", "2026-01-08T02:00:05Z"},
      {"a name with escapes", text, h2, 20, "out%\t.txt", "2026-01-07T02:00:05Z"},
      {"another size", text, h1, 11, "05012026_1.txt", std::nullopt},
      {"another output", text, h2, 20, "daily.txt", std::nullopt},
      {"another hash", text, std::string(32, 'c'), 10, "daily.txt", std::nullopt},
      // The hash inside a line (as a file's name) is no entry.
      {"hash not at a line start",
       LedgerLine({h2, 10, "daily.txt", "t", "/ama/" + h1 + "\t10\tdaily.txt\tt\tf"}), h1, 10,
       "daily.txt", std::nullopt},
      // The last line of a run that ended while writing it.
      {"a torn last line", LedgerLine({h2, 1, "a.txt", "t", "f"}) + h1 + "\t10\tdaily.txt\tt\tf",
       h1, 10, "daily.txt", std::nullopt},
      {"CR LF line ends (edited on Windows)", h1 + "\t10\tdaily.txt\tt\tf\r\n", h1, 10,
       "daily.txt", "t"},
      {"an empty ledger", "", h1, 10, "daily.txt", std::nullopt},
  };
  // The look-up of a load's view of the file, by its index.
  testing::TempDir dir;
  RunState state;
  testing::SilentUi ui;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("ledger.tsv", c.text);
    std::unique_ptr<LockedTextFile> file;
    ASSERT_TRUE(LockedTextFile::Open(path, state, ui, &file).ok());
    std::optional<LedgerEntry> found = file->View().Find(c.hash, c.size, c.output);
    ASSERT_EQ(found.has_value(), c.time.has_value());
    if (found) {
      EXPECT_EQ(found->Time, *c.time);
    }
  }
  // Where names ignore letter case, so does the look-up of the output.
  const std::string path = dir.Write("ledger.tsv", text);
  std::unique_ptr<LockedTextFile> file;
  ASSERT_TRUE(LockedTextFile::Open(path, state, ui, &file).ok());
  EXPECT_EQ(file->View().Find(h1, 10, "DAILY.TXT").has_value(), kPathsIgnoreCase);
}

// The ledger was read whole for every file a load looked up, so a day of many files read a
// big ledger as many times. A load's view reads what was appended since its last look, by
// this run or another; a ledger cut or replaced by hand meanwhile is read whole again.
TEST(LedgerViewTest, EachLookReadsWhatWasAppendedSince) {
  testing::TempDir dir;
  RunState state;
  testing::SilentUi ui;
  auto line = [](int i) {
    char hash[40];
    std::snprintf(hash, sizeof hash, "%032d", i);
    return LedgerLine({hash, i, "out.txt", "2026-01-06T02:00:05Z", "/ama/f.ama"});
  };
  auto hash = [&](int i) { return line(i).substr(0, 32); };
  std::string text;
  for (int i = 0; i < 1000; ++i) text += line(i);
  const std::string path = dir.Write("ledger.tsv", text);
  std::shared_ptr<LedgerView> view;
  auto look = [&] {
    std::unique_ptr<LockedTextFile> file;
    EXPECT_TRUE(LockedTextFile::Open(path, state, ui, &file, &view).ok());
    return file;
  };

  EXPECT_TRUE(look()->Append(line(1000)).ok());  // this run's line
  EXPECT_EQ(view->BytesRead(), static_cast<int64_t>(text.size()));
  text += line(1000);
  // Another run's line, appended while this run let the file go.
  std::unique_ptr<OutputSink> other;
  ASSERT_TRUE(FileSystemOutput().OpenForAppend(path, &other).ok());
  size_t written = 0;
  ASSERT_TRUE(other->Write(line(1001).data(), line(1001).size(), &written).ok());
  ASSERT_TRUE(other->Close().ok());
  text += line(1001);

  const int64_t before = view->BytesRead();
  look();
  EXPECT_EQ(view->Text(), text);
  // What was appended, and a few bytes before it to see that the file is the same one.
  EXPECT_LT(view->BytesRead() - before, static_cast<int64_t>(line(1001).size() + 100));
  for (int i : {0, 500, 1000, 1001}) EXPECT_TRUE(view->Find(hash(i), i, "out.txt")) << i;

  // Cut by hand, then replaced by a file of the same size.
  text.resize(text.size() / 2);
  text.resize(text.rfind('\n') + 1);
  dir.Write("ledger.tsv", text);
  look();
  EXPECT_EQ(view->Text(), text);
  EXPECT_FALSE(view->Find(hash(1001), 1001, "out.txt"));
  std::string replaced = text;
  replaced.replace(0, line(0).size(), line(1001));
  replaced.replace(replaced.size() - line(0).size(), line(0).size(), line(1001));
  dir.Write("ledger.tsv", replaced);
  look();
  EXPECT_EQ(view->Text(), replaced);
  EXPECT_TRUE(view->Find(hash(1001), 1001, "out.txt"));
}

TEST(LastDayDoneTest, LatestWholeLine) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<Date> last;
  };
  const Case cases[] = {
      {"none", "", std::nullopt},
      {"one", "2026-01-05\t2026-01-06T02:00:05Z\n", Date{2026, 1, 5}},
      {"the latest, not the last", "2026-01-07\tt\n2026-01-05\tt\n", Date{2026, 1, 7}},
      {"a torn last line counts not", "2026-01-05\tt\n2026-01-09", Date{2026, 1, 5}},
      {"lines that name no day", "x\n2026-02-30\tt\n20260105\tt\n2026-01-0\n", std::nullopt},
      {"a day alone on its line, CR LF", "2026-03-01\r\n", Date{2026, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LastDayDone(c.text), c.last);
  }
}

TEST(DaysToCatchUpTest, FromTheDayAfterTheLastDoneToYesterday) {
  const Date yesterday{2026, 3, 1};
  struct Case {
    const char* name;
    std::optional<Date> last;
    Date first;
    int count;
    int64_t leftOut;
  };
  const Case cases[] = {
      {"first time: yesterday alone", std::nullopt, yesterday, 1, 0},
      {"up to date", yesterday, Date{2026, 3, 2}, 0, 0},
      {"the clock went back", Date{2026, 3, 5}, Date{2026, 3, 6}, 0, 0},
      {"one night missed, across February's end", Date{2026, 2, 27}, Date{2026, 2, 28}, 2, 0},
      {"three nights missed", Date{2026, 2, 25}, Date{2026, 2, 26}, 4, 0},
      {"a year and a day", Date{2025, 2, 28}, Date{2025, 3, 1}, 366, 0},
      {"longer: the latest 366 days", Date{2024, 3, 1}, Date{2025, 3, 1}, 366, 364},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CatchUpDays days = DaysToCatchUp(c.last, yesterday);
    EXPECT_EQ(days.Count, c.count);
    EXPECT_EQ(days.LeftOut, c.leftOut);
    if (c.count > 0) {
      EXPECT_EQ(days.First, c.first);
      EXPECT_EQ(AddDays(days.First, days.Count - 1), yesterday);
    }
  }
}

class ObserverLog : public ConversionObserver {
 public:
  void ConversionDone(const ConversionStatistics& run) override { Runs.push_back(run); }
  std::vector<ConversionStatistics> Runs;
};

class LedgerLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.path() / "ama");
    std::filesystem::create_directory(dir.path() / "out");
    state.Settings.AmaDir = dir.Prefix() + "ama/";
    state.Settings.DestDir = dir.Prefix() + "out/";
    state.Switches.OnceMode = true;
    state.Seams.Observer = &log;
    ui.Start = Date{2006, 3, 5};
  }
  void Ama(const std::string& name, const std::string& bytes) { dir.Write("ama/" + name, bytes); }
  std::string Out(const std::string& name) { return dir.Read("out/" + name); }
  // The ledger's lines, LF-ended.
  Lines LedgerLines() { return testing::LfLines(Out(std::string(kLedgerFileName))); }

  testing::TempDir dir;
  testing::RecordingUi ui;
  ObserverLog log;
  testing::TestRunState state;
};

// Starting a day again appended its lines a second time (double billing); with the ledger a
// file is converted into an output once, unless --force asks for it again.
TEST_F(LedgerLoadTest, SecondRunOfADaySkipsWhatTheFirstConverted) {
  Ama("a20060305.ama", HeadOnlyRecords(2, 1));
  Ama("b20060305.ama", HeadOnlyRecords(1, 3));
  LoadResult first = AmaLoadAll(state, ui);
  ASSERT_TRUE(first.Error.ok()) << first.Error.message();
  EXPECT_EQ(first.FilesConverted, 2);
  EXPECT_EQ(LineIndexes(Out("05032006_1.txt")), (Lines{"1", "2", "3"}));
  ASSERT_EQ(LedgerLines().size(), 2u);
  const std::string hashA = ContentHash(
      reinterpret_cast<const uint8_t*>(HeadOnlyRecords(2, 1).data()), 32);
  EXPECT_EQ(LedgerLines()[0].rfind(hashA + "\t32\t05032006_1.txt\t", 0), 0u) << LedgerLines()[0];
  EXPECT_NE(LedgerLines()[0].find("\t" + dir.Prefix() + "ama/a20060305.ama"), std::string::npos);

  // A third file came meanwhile: only it is converted.
  Ama("c20060305.ama", HeadOnlyRecords(1, 4));
  log.Runs.clear();
  testing::RecordingUi again;
  again.Start = ui.Start;
  LoadResult second = AmaLoadAll(state, again);
  EXPECT_TRUE(second.Error.ok());
  EXPECT_EQ(second.FilesSkipped, 2);
  EXPECT_EQ(second.FilesConverted, 1);
  EXPECT_EQ(LineIndexes(Out("05032006_1.txt")), (Lines{"1", "2", "3", "4"}));
  EXPECT_EQ(LedgerLines().size(), 3u);
  EXPECT_TRUE(again.Messages.empty());  // skipping is no fault: no box, no size mismatch
  ASSERT_EQ(again.Notes.size(), 2u);
  EXPECT_EQ(again.Notes[0].rfind("skipped: converted into " + dir.Prefix() +
                                     "out/05032006_1.txt already (",
                                 0),
            0u)
      << again.Notes[0];
  EXPECT_EQ(again.Contexts[0], "2006-03-05 " + dir.Prefix() + "ama/a20060305.ama");
  // The report has a line for each file, the skipped ones marked so.
  ASSERT_EQ(log.Runs.size(), 3u);
  EXPECT_TRUE(log.Runs[0].Skipped);
  EXPECT_EQ(log.Runs[0].OutputPath, dir.Prefix() + "out/05032006_1.txt");
  EXPECT_EQ(log.Runs[0].RecordsWalked, 0);
  EXPECT_FALSE(log.Runs[2].Skipped);

  // --force converts them all again, and records them again.
  state.Switches.ForceMode = true;
  LoadResult forced = AmaLoadAll(state, again);
  EXPECT_EQ(forced.FilesSkipped, 0);
  EXPECT_EQ(LineIndexes(Out("05032006_1.txt")),
            (Lines{"1", "2", "3", "4", "1", "2", "3", "4"}));
  EXPECT_EQ(LedgerLines().size(), 6u);
}

// The ledger is per output: the same file converted into another output is converted.
TEST_F(LedgerLoadTest, AnotherOutputConvertsTheFileAgain) {
  Ama("a20060305.ama", HeadOnlyRecords(2, 1));
  ASSERT_TRUE(AmaLoadAll(state, ui).Error.ok());
  state.Switches.FixedNameMode = true;
  state.Switches.FixedName = "daily";
  ASSERT_TRUE(AmaLoadAll(state, ui).Error.ok());
  ASSERT_TRUE(AmaLoadAll(state, ui).Error.ok());
  EXPECT_EQ(LineIndexes(Out("05032006_1.txt")), (Lines{"1", "2"}));
  EXPECT_EQ(LineIndexes(Out("daily.txt")), (Lines{"1", "2"}));
  EXPECT_EQ(LedgerLines().size(), 2u);
}

// Only a file whose lines are all whole in its output is recorded; one cut short by a full
// disk is converted again by the next run.
TEST_F(LedgerLoadTest, FileCutShortIsNotRecorded) {
  Ama("a20060305.ama", HeadOnlyRecords(3, 1));
  MemoryOutput full;
  full.FailAfterBytes = 10;  // less than a line
  state.Seams.Output = &full;
  LoadResult cut = AmaLoadAll(state, ui);
  EXPECT_TRUE(cut.LineFailed);
  EXPECT_FALSE(DayComplete(cut));
  EXPECT_TRUE(LedgerLines().empty());

  state.Seams.Output = &FileSystemOutput();
  ASSERT_TRUE(AmaLoadAll(state, ui).Error.ok());
  EXPECT_EQ(LineIndexes(Out("05032006_1.txt")), (Lines{"1", "2", "3"}));
  EXPECT_EQ(LedgerLines().size(), 1u);
}

// A file cut short by a refused line kept the lines it had written, outside the ledger, and
// the run after room was made converted it whole again: those lines stood in the output
// twice. The output is cut back to its size before the file, so that the re-run gives each
// line once, whichever writer wrote it (one thread, several, a line at a time or at the close).
TEST_F(LedgerLoadTest, FileCutShortIsTakenOutAndConvertedWholeAgain) {
  Ama("a20060305.ama", HeadOnlyRecords(2, 1));
  Ama("b20060305.ama", HeadOnlyRecords(3, 3));
  Ama("c20060305.ama", HeadOnlyRecords(2, 6));
  const std::string path = dir.Prefix() + "out/05032006_1.txt";
  MemoryOutput clean;
  state.Seams.Output = &clean;
  state.Switches.OnceMode = false;
  ASSERT_TRUE(AmaLoadAll(state, ui).Error.ok());
  state.Switches.OnceMode = true;
  const std::string whole = clean.Files[path];
  size_t lineEnd[8] = {};  // where line k (1 to 7) ends
  for (size_t k = 1, at = 0; k <= 7; ++k) lineEnd[k] = at = whole.find("\r\n", at) + 2;
  ASSERT_EQ(lineEnd[7], whole.size());

  struct Case {
    int jobs;
    int chunkRecords;
    size_t bufferSize;  // 0: the usual one, which takes every line of these files at the close
  };
  for (const Case& c : {Case{1, 0, 0}, Case{1, 0, 1}, Case{3, 2, 0}, Case{3, 2, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.jobs << " jobs, buffer " << c.bufferSize);
    std::filesystem::remove(dir.path() / "out" / std::string(kLedgerFileName));
    state.Threads.Jobs = c.jobs;
    state.Threads.ChunkRecords = c.chunkRecords;
    state.Seams.OutputBufferSize = c.bufferSize > 0 ? c.bufferSize : OutputWriter::kBufferSize;
    // The disk takes a's two lines, b's first and half its second.
    MemoryOutput full;
    full.FailAfterBytes = static_cast<int64_t>(lineEnd[3] + (lineEnd[4] - lineEnd[3]) / 2);
    state.Seams.Output = &full;
    testing::RecordingUi cutUi;
    cutUi.Start = ui.Start;
    LoadResult cut = AmaLoadAll(state, cutUi);
    EXPECT_TRUE(cut.Error.ok()) << cut.Error.message();
    EXPECT_TRUE(cut.LineFailed);
    EXPECT_EQ(full.Files[path], whole.substr(0, lineEnd[2]));
    EXPECT_EQ(cut.LinesWritten, 2);
    EXPECT_EQ(LedgerLines().size(), 1u);
    // b wrote one line whole, which is taken out; c met the full disk at its first line.
    EXPECT_NE(std::find(cutUi.Notes.begin(), cutUi.Notes.end(), TakenOutNote(path, 1)),
              cutUi.Notes.end());

    full.FailAfterBytes = -1;  // room was made
    ASSERT_TRUE(AmaLoadAll(state, ui).Error.ok());
    EXPECT_EQ(full.Files[path], whole);
    EXPECT_EQ(LedgerLines().size(), 3u);
  }

  // When the output cannot be cut back, the message says so: the re-run writes them again.
  MemoryOutput stuck;
  stuck.FailAfterBytes = static_cast<int64_t>(lineEnd[4]);
  stuck.FailTruncate = true;
  state.Seams.Output = &stuck;
  state.Seams.OutputBufferSize = 1;
  std::filesystem::remove(dir.path() / "out" / std::string(kLedgerFileName));
  testing::RecordingUi stuckUi;
  stuckUi.Start = ui.Start;
  ASSERT_TRUE(AmaLoadAll(state, stuckUi).Error.ok());
  EXPECT_EQ(stuck.Files[path], whole.substr(0, lineEnd[4]));
  EXPECT_NE(std::find(stuckUi.Messages.begin(), stuckUi.Messages.end(),
                      NotTakenOutMessage(path + ": " + std::strerror(EIO), 2)),
            stuckUi.Messages.end())
      << ::testing::PrintToString(stuckUi.Messages);
  // c met the full disk at its first line: it had no line to take out, and none is written
  // twice.
  EXPECT_EQ(std::find(stuckUi.Messages.begin(), stuckUi.Messages.end(),
                      NotTakenOutMessage(path + ": " + std::strerror(EIO), 0)),
            stuckUi.Messages.end())
      << ::testing::PrintToString(stuckUi.Messages);
}

// A day of many files read a big ledger whole for each of them; the load reads it about once.
TEST_F(LedgerLoadTest, ADayReadsTheLedgerAboutOnce) {
  std::string earlier;
  for (int i = 0; i < 2000; ++i) {
    char hash[40];
    std::snprintf(hash, sizeof hash, "%032d", i);
    earlier += LedgerLine({hash, 16, "05032006_1.txt", "2026-01-06T02:00:05Z", "/ama/old.ama"});
  }
  dir.Write("out/" + std::string(kLedgerFileName), earlier);
  constexpr int kFiles = 20;
  for (int i = 0; i < kFiles; ++i)
    Ama('f' + std::to_string(i) + "_20060305.ama",
        HeadOnlyRecords(1, static_cast<uint32_t>(i + 1)));
  for (int run = 0; run < 2; ++run) {  // converting each file, then skipping each
    SCOPED_TRACE(run);
    LoadResult result = AmaLoadAll(state, ui);
    ASSERT_TRUE(result.Error.ok()) << result.Error.message();
    EXPECT_EQ(run == 0 ? result.FilesConverted : result.FilesSkipped, kFiles);
    ASSERT_NE(state.Ledger, nullptr);
    EXPECT_LT(state.Ledger->BytesRead(), 2 * static_cast<int64_t>(earlier.size()));
  }
  EXPECT_EQ(LedgerLines().size(), 2000u + kFiles);
  EXPECT_EQ(LineIndexes(Out("05032006_1.txt")).size(), size_t{kFiles});
}

// A ledger that cannot be written ends the load like an output that cannot be opened.
TEST_F(LedgerLoadTest, UnusableLedgerEndsTheLoad) {
  Ama("a20060305.ama", HeadOnlyRecords(1, 1));
  std::filesystem::create_directory(dir.path() / "out" / std::string(kLedgerFileName));
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_FALSE(result.Error.ok());
  EXPECT_NE(result.Error.message().find(std::string(kLedgerFileName)), std::string::npos)
      << result.Error.message();
  EXPECT_EQ(Out("05032006_1.txt"), "");
  ASSERT_EQ(ui.Errors.size(), 1u);
}

// The single file load heeds the ledger as well.
TEST_F(LedgerLoadTest, PickedFileOnce) {
  const std::string picked = dir.Write("picked/calls.ama", HeadOnlyRecords(2, 1));
  ui.File = picked;
  ASSERT_TRUE(AmaLoadOne(state, ui).Error.ok());
  ui.File = picked;
  LoadResult again = AmaLoadOne(state, ui);
  EXPECT_EQ(again.FilesSkipped, 1);
  EXPECT_EQ(LineIndexes(Out("calls.txt")), (Lines{"1", "2"}));
  EXPECT_EQ(ui.Contexts.back(), "- " + picked);
}

// A catching-up run converts each missed day into the output its own nightly run would have
// written, records each day done, and converts nothing the second time.
TEST_F(LedgerLoadTest, CatchUpConvertsTheMissedDaysOnce) {
  const Date today{2006, 3, 9};
  dir.Write("out/" + std::string(kSinceLastFileName), "2006-03-04\t2006-03-05T02:00:00Z\n");
  for (int d = 4; d <= 9; ++d)
    Ama("a2006030" + std::to_string(d) + ".ama", HeadOnlyRecords(1, static_cast<uint32_t>(d)));
  int days = 0;
  LoadResult result = CatchUpRun(state, ui, today, &days);
  ASSERT_TRUE(result.Error.ok()) << result.Error.message();
  EXPECT_EQ(days, 4);  // the 5th to the 8th
  for (int d = 5; d <= 8; ++d)
    EXPECT_EQ(LineIndexes(Out("0" + std::to_string(d) + "032006_1.txt")),
              (Lines{std::to_string(d)}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "04032006_1.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "09032006_1.txt"));
  EXPECT_EQ(LastDayDone(Out(std::string(kSinceLastFileName))), (Date{2006, 3, 8}));

  LoadResult second = CatchUpRun(state, ui, today, &days);
  EXPECT_EQ(days, 0);
  EXPECT_EQ(second.FilesConverted, 0);
  EXPECT_EQ(LineIndexes(Out("05032006_1.txt")), (Lines{"5"}));
}

// A last day done after yesterday (the clock once ran ahead) made every later run convert
// nothing and say nothing until that day came.
TEST_F(LedgerLoadTest, LastDayDoneInTheFutureIsReported) {
  dir.Write("out/" + std::string(kSinceLastFileName), "2007-01-01\t2007-01-02T02:00:00Z\n");
  Ama("a20060308.ama", HeadOnlyRecords(1, 8));
  int days = -1;
  LoadResult result = CatchUpRun(state, ui, Date{2006, 3, 9}, &days);
  ASSERT_TRUE(result.Error.ok()) << result.Error.message();
  EXPECT_EQ(days, 0);
  EXPECT_EQ(ui.Messages, (Lines{"no day is caught up: the last day done, 2007-01-01, lies after "
                                "yesterday (2006-03-08); check the computer's clock and " +
                                std::string(kSinceLastFileName)}));
  // Yesterday itself is no such day: nothing to do, nothing to say.
  ui.Messages.clear();
  dir.Write("out/" + std::string(kSinceLastFileName), "2006-03-08\t2006-03-09T02:00:00Z\n");
  CatchUpRun(state, ui, Date{2006, 3, 9}, &days);
  EXPECT_EQ(days, 0);
  EXPECT_TRUE(ui.Messages.empty());
}

// A day that was not converted completely (a file that could not be read) stays the first
// day of the next run, which finishes it without repeating what it holds; the days after it
// are converted meanwhile.
TEST_F(LedgerLoadTest, HalfDoneDayIsFinishedWithoutRepeats) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need privileges on Windows";
#else
  const Date today{2006, 3, 8};
  dir.Write("out/" + std::string(kSinceLastFileName), "2006-03-05\tt\n");
  Ama("a20060306.ama", HeadOnlyRecords(1, 1));
  std::filesystem::create_symlink(dir.path() / "later.ama", dir.path() / "ama" / "b20060306.ama");
  Ama("a20060307.ama", HeadOnlyRecords(1, 7));
  ASSERT_TRUE(CatchUpRun(state, ui, today).Error.ok());
  EXPECT_EQ(LastDayDone(Out(std::string(kSinceLastFileName))), (Date{2006, 3, 5}));
  EXPECT_EQ(LineIndexes(Out("07032006_1.txt")), (Lines{"7"}));
  ASSERT_EQ(ui.Notes.size(), 1u);  // after the size mismatch box: the file and why
  EXPECT_NE(ui.Notes[0].find("b20060306.ama"), std::string::npos) << ui.Notes[0];

  dir.Write("later.ama", HeadOnlyRecords(1, 2));  // the file can be read now
  ASSERT_TRUE(CatchUpRun(state, ui, today).Error.ok());
  EXPECT_EQ(LineIndexes(Out("06032006_1.txt")), (Lines{"1", "2"}));
  EXPECT_EQ(LineIndexes(Out("07032006_1.txt")), (Lines{"7"}));
  EXPECT_EQ(LastDayDone(Out(std::string(kSinceLastFileName))), (Date{2006, 3, 7}));
#endif
}

// An installed copy's destination is made by the first load that writes into it; the first
// catching-up run of such a copy failed instead on its days-done file (status 1).
TEST_F(LedgerLoadTest, CatchUpMakesTheDefaultDestination) {
  state.Settings.ExeDir = dir.Prefix() + "bin/";
  state.Settings.DefaultDestDir = state.Settings.DestDir = dir.Prefix() + "data/tarvik/";
  Ama("a20060307.ama", HeadOnlyRecords(1, 7));
  LoadResult result = CatchUpRun(state, ui, Date{2006, 3, 8});
  ASSERT_TRUE(result.Error.ok()) << result.Error.message();
  EXPECT_EQ(LineIndexes(dir.Read("data/tarvik/07032006_1.txt")), (Lines{"7"}));
  EXPECT_EQ(LastDayDone(dir.Read("data/tarvik/" + std::string(kSinceLastFileName))),
            (Date{2006, 3, 7}));
}

// With "-n error -e" every day goes into error.txt; a later day without files made it afresh
// over the lines of the days before it in the same run (which the days done and the ledger
// then showed converted). Its line goes behind them, as in one batch of several days.
TEST_F(LedgerLoadTest, CatchUpIntoErrorTxtKeepsTheLinesOfEarlierDays) {
  state.Switches.ErrorFileMode = true;
  state.Switches.FixedNameMode = true;
  state.Switches.FixedName = "error";
  dir.Write("out/" + std::string(kSinceLastFileName), "2006-03-04\tt\n");
  Ama("a20060305.ama", HeadOnlyRecords(2, 1));
  Ama("a20060307.ama", HeadOnlyRecords(1, 3));
  ASSERT_TRUE(CatchUpRun(state, ui, Date{2006, 3, 8}).Error.ok());
  EXPECT_EQ(LineIndexes(Out("error.txt")),
            (Lines{"1", "2", "files for 06.03.2006 are not found", "3"}));
  EXPECT_EQ(LastDayDone(Out(std::string(kSinceLastFileName))), (Date{2006, 3, 7}));
}

// A folder whose name matches a day's mask holds no records. It counted as a file that could
// not be read, so the day was never done, and nothing said why (a folder has no bytes that
// could be missing: no size mismatch). The report still names it.
TEST_F(LedgerLoadTest, FolderNamedLikeADaysFileIsPassedOver) {
  dir.Write("out/" + std::string(kSinceLastFileName), "2006-03-06\tt\n");
  Ama("a20060307.ama", HeadOnlyRecords(1, 7));
  std::filesystem::create_directory(dir.path() / "ama" / "old_20060307.ama");
  LoadResult result = CatchUpRun(state, ui, Date{2006, 3, 8});
  EXPECT_TRUE(DayComplete(result));
  EXPECT_EQ(LineIndexes(Out("07032006_1.txt")), (Lines{"7"}));
  EXPECT_EQ(LastDayDone(Out(std::string(kSinceLastFileName))), (Date{2006, 3, 7}));
  EXPECT_TRUE(ui.Messages.empty());
  ASSERT_EQ(log.Runs.size(), 2u);
  EXPECT_EQ(log.Runs[0].SourcePath, dir.Prefix() + "ama/a20060307.ama");
  EXPECT_EQ(log.Runs[1].SourcePath, dir.Prefix() + "ama/old_20060307.ama");
  EXPECT_FALSE(log.Runs[1].Error.empty());
}

// An output that cannot be written ends the catching-up run with its error, as it ends a
// batch: the run's status was 3 ("needs attention") instead of 1, so a night that converted
// nothing read as one with a message to look at. The days before it stay done.
TEST_F(LedgerLoadTest, CatchUpEndsWithTheErrorOfAnOutput) {
  dir.Write("out/" + std::string(kSinceLastFileName), "2006-03-05\tt\n");
  Ama("a20060306.ama", HeadOnlyRecords(1, 6));
  Ama("a20060307.ama", HeadOnlyRecords(1, 7));
  std::filesystem::create_directory(dir.path() / "out" / "07032006_1.txt");
  int days = 0;
  LoadResult result = CatchUpRun(state, ui, Date{2006, 3, 9}, &days);
  EXPECT_FALSE(result.Error.ok());
  EXPECT_NE(result.Error.message().find("07032006_1.txt"), std::string::npos)
      << result.Error.message();
  ASSERT_EQ(ui.Errors.size(), 1u);
  EXPECT_EQ(days, 2);  // the 8th is not started
  EXPECT_EQ(LastDayDone(Out(std::string(kSinceLastFileName))), (Date{2006, 3, 6}));
}

// A folder that is not there is said to be missing, not only a day without files, and the
// day is not done.
TEST_F(LedgerLoadTest, MissingFolderIsNamedAndTheDayNotDone) {
  state.Settings.AmaDir = dir.Prefix() + "gone/";
  dir.Write("out/" + std::string(kSinceLastFileName), "2006-03-06\tt\n");
  LoadResult result = CatchUpRun(state, ui, Date{2006, 3, 8});
  EXPECT_TRUE(result.FolderUnreadable);
  ASSERT_EQ(ui.Notes.size(), 1u);
  EXPECT_NE(ui.Notes[0].find(dir.Prefix() + "gone/"), std::string::npos) << ui.Notes[0];
  EXPECT_EQ(ui.Messages.size(), 1u);  // and the box of the day without files
  EXPECT_EQ(LastDayDone(Out(std::string(kSinceLastFileName))), (Date{2006, 3, 6}));
}

}  // namespace
}  // namespace tarvik
