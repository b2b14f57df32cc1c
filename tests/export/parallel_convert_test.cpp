// The parallel record loop against the record loop on one thread: the same file, the same
// messages in the same places, the same counts and report figures, for every mix and damage
// kind of the generator, chunks of one record up to the memory bound, and output buffers that
// hand lines over one by one, a few at a time or at the close. And a day's batch load with its
// files in flight against the same load on one thread.
#include "export/parallel_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "amagen/amagen.h"
#include "export/convert.h"
#include "export/report.h"
#include "export/run_state.h"
#include "export/statistics.h"
#include "load/batch_load.h"
#include "platform/output_file.h"
#include "support/ama_buffer.h"
#include "support/ama_records.h"
#include "support/convert_bytes.h"
#include "support/output_text.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/test_run_state.h"

namespace tarvik {
namespace {

using testing::ConvertOnce;
using testing::RunOutcome;
using testing::RunSetup;

const amagen::DamageKind kDamages[] = {
    amagen::DamageKind::kNone, amagen::DamageKind::kUnknownId, amagen::DamageKind::kZeroBytes,
    amagen::DamageKind::kCutRecord, amagen::DamageKind::kShortTail};

amagen::File Generated(amagen::MixKind mix, amagen::DamageKind damage, int records, uint64_t seed) {
  amagen::Options options;
  options.Mix = mix;
  options.Damage = damage;
  options.Records = records;
  options.Seed = seed;
  return amagen::Generate(options);
}

TEST(ParallelConvertTest, SameAsOneThreadForEveryMixAndDamage) {
  struct Setting {
    char Delimiter;
    const char* NullText;
  };
  const Setting settings[] = {{';', "N"}, {'\t', ""}, {',', "-----absent-element-----"}};
  int run = 0;
  for (amagen::MixKind mix :
       {amagen::MixKind::kRealistic, amagen::MixKind::kWorst, amagen::MixKind::kEvery}) {
    for (amagen::DamageKind damage : kDamages) {
      const amagen::File file = Generated(mix, damage, 120, 5);
      for (int chunkRecords : {1, 3, 0}) {
        for (size_t bufferSize : {size_t{1}, size_t{2000}, size_t{0}}) {
          const Setting& s = settings[run++ % 3];
          SCOPED_TRACE(std::string(amagen::MixName(mix)) + " " +
                       std::string(amagen::DamageName(damage)) + ", chunks of " +
                       std::to_string(chunkRecords) + ", buffer " + std::to_string(bufferSize));
          RunSetup setup;
          setup.Delimiter = s.Delimiter;
          setup.NullText = s.NullText;
          setup.BufferSize = bufferSize;
          setup.SingleFile = run % 2 == 0;
          setup.Before = "earlier\r\n";
          const RunOutcome one = ConvertOnce(file.Bytes, setup);
          setup.Jobs = 3;
          setup.ChunkRecords = chunkRecords;
          EXPECT_EQ(ConvertOnce(file.Bytes, setup), one);
        }
      }
    }
  }
}

// Edge sizes: no data, less than a head, one record, and data that ends inside a head.
TEST(ParallelConvertTest, SameAsOneThreadForTinyFiles) {
  const amagen::File file = Generated(amagen::MixKind::kEvery, amagen::DamageKind::kNone, 3, 9);
  for (size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, file.Bytes.size() - 1}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> bytes(file.Bytes.begin(), file.Bytes.begin() + static_cast<ptrdiff_t>(size));
    RunSetup setup;
    const RunOutcome one = ConvertOnce(bytes, setup);
    setup.Jobs = 2;
    setup.ChunkRecords = 1;
    EXPECT_EQ(ConvertOnce(bytes, setup), one);
  }
}

// A file large enough for the parallel loop without ChunkRecords (over 1 MiB), on seven
// threads, also with a long NullText that makes the chunks hold few records.
TEST(ParallelConvertTest, SameAsOneThreadForALargeFileAndLongLines) {
  struct Case {
    int Records;
    std::string NullText;
  };
  for (const Case& c : {Case{20000, "NULL"}, Case{17000, std::string(1000, 'n')}}) {
    SCOPED_TRACE(c.NullText.size());
    const amagen::File file =
        Generated(amagen::MixKind::kRealistic, amagen::DamageKind::kUnknownId, c.Records, 2);
    RunSetup setup;
    setup.NullText = c.NullText;
    ASSERT_GE(file.Bytes.size(), size_t{1} << 20);
    const RunOutcome one = ConvertOnce(file.Bytes, setup);
    setup.Jobs = 7;
    EXPECT_EQ(ConvertOnce(file.Bytes, setup), one);
  }
}

// The run falls back to one thread where chunks would not fit the memory bound, and where a
// file is too small to gain; a day's files are in flight when there are two or more.
TEST(ParallelConvertTest, WhenThePartsRunOnSeveralThreads) {
  testing::TestRunState state;
  state.Threads.Jobs = 4;
  state.Threads.ChunkRecords = 0;
  state.Decoding.DataBuffer = std::make_unique<uint8_t[]>((1 << 20) + 1);
  state.Decoding.DataSize = 1 << 20;
  EXPECT_TRUE(UseParallelLoop(state));
  EXPECT_TRUE(FilesInFlight::Worthwhile(state, 2));
  EXPECT_FALSE(FilesInFlight::Worthwhile(state, 1));
  state.Settings.NullText.assign(kChunkMemory / 14, 'n');  // seven fields of it: half the bound
  EXPECT_FALSE(UseParallelLoop(state));
  EXPECT_FALSE(FilesInFlight::Worthwhile(state, 2));
  state.Settings.NullText = "NULL";
  state.Decoding.DataSize = 1000;
  EXPECT_FALSE(UseParallelLoop(state));
  state.Threads.ChunkRecords = 1;
  EXPECT_TRUE(UseParallelLoop(state));
  state.Threads.Jobs = 1;
  EXPECT_FALSE(UseParallelLoop(state));
  EXPECT_FALSE(FilesInFlight::Worthwhile(state, 2));
}

// A Ui whose window events ask the run to stop, as closing the window during a load does:
// once `stopAt` lines are written, or in the box of a record's message.
class StoppingUi : public testing::RecordingUi {
 public:
  void ProcessPendingEvents() override {
    testing::RecordingUi::ProcessPendingEvents();
    if (state->Counting.LineCounter - 1 >= stopAt) state->StopRequested = true;
  }
  void ShowMessage(std::string_view text) override {
    testing::RecordingUi::ShowMessage(text);
    if (stopInBox) state->StopRequested = true;
  }
  RunState* state = nullptr;
  int stopAt = 1 << 30;
  bool stopInBox = false;
};

// On several threads a stop ends the run after the chunk being written, or, when it comes
// from a message box, after the line of that box's record: the output keeps whole lines, the
// counts and figures count those, and no later box is shown.
TEST(ParallelConvertTest, StopEndsTheRunAfterTheLinesWritten) {
  std::vector<uint8_t> bytes;
  for (uint8_t i = 1; i <= 6; ++i) {
    testing::AppendRecord(bytes, {.Index = i, .CallId = 10});
    if (i == 3 || i == 5) bytes.push_back(99);  // no identifier: a box, and the next head here
  }
  struct Case {
    const char* name;
    int stopAt;
    bool inBox;
    int lines;     // whole lines left
    int messages;  // boxes shown
  };
  const Case cases[] = {
      {"after the first chunk", 1, false, 2, 0},
      {"in the box of the third record", 1 << 30, true, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestRunState state;
    MemoryOutput files;
    state.Seams.Output = &files;
    state.Threads.Jobs = 3;
    state.Threads.ChunkRecords = 2;
    state.Settings.DestDir = "out/";
    state.Counting.OutputBaseName = "stopped";
    testing::LoadBuffer(state.Decoding, bytes);
    ResetRunCounters(state);
    StoppingUi ui;
    ui.state = &state;
    ui.stopAt = c.stopAt;
    ui.stopInBox = c.inBox;
    ASSERT_TRUE(ConvertBuffer(state, ui).ok());
    const std::string& text = files.Files["out/stopped.txt"];
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines);
    EXPECT_TRUE(text.ends_with("\r\n"));
    EXPECT_EQ(state.Counting.LineCounter, 1 + c.lines);
    EXPECT_EQ(static_cast<int>(ui.Messages.size()), c.messages);
  }
}

// A delimiter and NULL text saved from the window while a file is converted hold from the
// next file on, on one thread and on several alike: a run composes every line with the
// settings it started with.
TEST(ParallelConvertTest, SettingsSavedDuringARunHoldFromTheNextFile) {
  class SavingUi : public testing::RecordingUi {
   public:
    void ProcessPendingEvents() override {
      testing::RecordingUi::ProcessPendingEvents();
      state->Settings.Delimiter = '|';
      state->Settings.NullText = "saved";
    }
    RunState* state = nullptr;
  };
  const std::string records = testing::HeadOnlyRecords(5);
  const std::vector<uint8_t> bytes(records.begin(), records.end());
  testing::RecordingUi quiet;
  const std::string expected = testing::ConvertBytes(bytes, ';', "N", quiet).Output;
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    SavingUi ui;
    const testing::Converted run = testing::ConvertBytes(bytes, ';', "N", ui, [&](RunState& s) {
      ui.state = &s;
      s.Threads.Jobs = jobs;
      s.Threads.ChunkRecords = 1;
    });
    EXPECT_GT(ui.PendingEventCalls, 1);  // the settings were saved during the run
    EXPECT_EQ(run.Output, expected);
  }
}

// A day's files for the batch load: sound and damaged ones of every mix, one that raises a box
// after every head, an empty one, one shorter than a head, and a folder that the day's mask
// matches (it cannot be read). Each file is smaller than 16 KiB, so that chunks of one record
// stay chunks of one record.
std::vector<std::pair<std::string, std::string>> DayFiles() {
  std::vector<std::pair<std::string, std::string>> files;
  auto add = [&](std::string name, const std::vector<uint8_t>& bytes) {
    files.emplace_back(std::move(name), std::string(bytes.begin(), bytes.end()));
  };
  int n = 0;
  for (amagen::MixKind mix :
       {amagen::MixKind::kRealistic, amagen::MixKind::kWorst, amagen::MixKind::kEvery}) {
    for (amagen::DamageKind damage : kDamages) {
      char name[32];
      std::snprintf(name, sizeof name, "a20060305_%02d.ama", ++n);
      add(name, Generated(mix, damage, 12, static_cast<uint64_t>(n)).Bytes);
    }
  }
  files.emplace_back("b20060305_boxes.ama", testing::UnknownAfterEveryHead(6));
  files.emplace_back("b20060305_empty.ama", "");
  files.emplace_back("b20060305_short.ama", std::string(10, '\xC8'));
  files.emplace_back("c20060305.ama", "");  // made a folder
  return files;
}

// How a batch load of one day is run: the threads, and what happens during it.
struct DaySetup {
  int Jobs = 1;
  int ChunkRecords = 0;
  size_t BufferSize = 0;      // 0: OutputWriter::kBufferSize
  int64_t FailAfterBytes = -1;  // the disk takes this many bytes, then is full; -1: no limit
  std::string FreeSpaceAt;    // the disk has room again from this file's turn on
  int StopAtLines = -1;       // a stop is requested once this many lines are written
  std::string StopInBoxOf;    // a stop is requested in the first box about this file
  std::string SaveSettingsAt;  // ";" becomes "|" in the settings when this file's turn begins
  bool Once = false;          // --once
  std::string LedgerBefore;
  bool FileSystem = false;    // the outputs on disk rather than in memory
  int LockWaitSeconds = -1;
};

// Everything a user can see of the load: the outputs, every box, note, error, caption and step
// of the progress bar in order (each box and note with its context and the bytes in the output
// at that moment), the load's figures, the report and the ledger without its times.
struct DayOutcome {
  std::map<std::string, std::string> Outputs;
  std::vector<std::string> Events;
  std::string Result;
  std::string Report;
  std::string Ledger;
  bool operator==(const DayOutcome&) const = default;
};

void PrintTo(const DayOutcome& o, std::ostream* out) {
  *out << "\n" << o.Result << "\n";
  for (const auto& [path, text] : o.Outputs) *out << path << ": " << text.size() << " bytes\n";
  for (const std::string& e : o.Events) *out << "  " << e << "\n";
  *out << o.Report << o.Ledger;
}

// The boxes among `events`, without what they are about.
std::vector<std::string> Boxes(const std::vector<std::string>& events) {
  std::vector<std::string> boxes;
  for (const std::string& e : events)
    if (e.starts_with("message: ")) boxes.push_back(e.substr(0, e.rfind(" [")));
  return boxes;
}

class DayUi : public testing::RecordingUi {
 public:
  DayUi(RunState& state, MemoryOutput& files, const DaySetup& setup)
      : state_(state), files_(files), setup_(setup) {}
  void ProcessPendingEvents() override {
    testing::RecordingUi::ProcessPendingEvents();
    if (setup_.StopAtLines >= 0 && state_.Counting.LineCounter - 1 >= setup_.StopAtLines)
      state_.StopRequested = true;
  }
  void ShowMessage(std::string_view text) override {
    testing::RecordingUi::ShowMessage(text);
    Mark();
    if (!setup_.StopInBoxOf.empty() && Contexts.back().ends_with("/" + setup_.StopInBoxOf))
      state_.StopRequested = true;
  }
  void ShowError(std::string_view text) override {
    testing::RecordingUi::ShowError(text);
    Mark();
  }
  void ShowNote(std::string_view text) override {
    testing::RecordingUi::ShowNote(text);
    Mark();
  }
  void SetMessageContext(std::optional<Date> day, std::string_view file) override {
    testing::RecordingUi::SetMessageContext(day, file);
    if (file.empty()) return;
    if (!setup_.FreeSpaceAt.empty() && file.ends_with("/" + setup_.FreeSpaceAt))
      files_.FailAfterBytes = -1;
    if (!setup_.SaveSettingsAt.empty() && file.ends_with("/" + setup_.SaveSettingsAt))
      state_.Settings.Delimiter = '|';
  }

 private:
  // What the box just shown is about, and how far the output had come.
  void Mark() {
    int64_t bytes = 0;
    for (const auto& [path, text] : files_.Files) bytes += static_cast<int64_t>(text.size());
    Events.back() += " [" + Contexts.back() + ", " + std::to_string(bytes) + " bytes out]";
  }

  RunState& state_;
  MemoryOutput& files_;
  const DaySetup& setup_;
};

class KeepReport : public ConversionObserver {
 public:
  void ConversionDone(const ConversionStatistics& run) override { Lines += ReportLine(run); }
  std::string Lines;
};

class DayInFlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, bytes] : DayFiles()) dir.Write("ama/" + name, bytes);
    std::filesystem::remove(dir.path() / "ama" / "c20060305.ama");
    std::filesystem::create_directory(dir.path() / "ama" / "c20060305.ama");
  }

  std::string OutputPath() const { return dir.Prefix() + "out/05032006_1.txt"; }

  // Loads the day 5 March 2006 into a fresh destination folder (the folder as it stands when
  // the outputs are on disk).
  DayOutcome Load(const DaySetup& setup) {
    if (!setup.FileSystem) {
      std::filesystem::remove_all(dir.path() / "out");
      std::filesystem::create_directory(dir.path() / "out");
    }
    if (!setup.LedgerBefore.empty()) dir.Write("out/tarvik-ledger.tsv", setup.LedgerBefore);
    testing::TestRunState state;
    MemoryOutput files;
    files.FailAfterBytes = setup.FailAfterBytes;
    if (!setup.FileSystem) state.Seams.Output = &files;
    state.Threads.Jobs = setup.Jobs;
    state.Threads.ChunkRecords = setup.ChunkRecords;
    if (setup.BufferSize > 0) state.Seams.OutputBufferSize = setup.BufferSize;
    KeepReport report;
    state.Seams.Observer = &report;
    state.Settings = {.AmaDir = dir.Prefix() + "ama/", .DestDir = dir.Prefix() + "out/",
                      .Delimiter = ';', .NullText = "N"};
    state.Switches.OnceMode = setup.Once;
    state.Switches.LockWaitSeconds = setup.LockWaitSeconds;
    DayUi ui(state, files, setup);
    const LoadResult result = AmaLoadAll(state, ui);

    DayOutcome outcome;
    outcome.Outputs = files.Files;
    if (setup.FileSystem) outcome.Outputs[OutputPath()] = dir.Read("out/05032006_1.txt");
    outcome.Events = ui.Events;
    outcome.Result = "started " + std::to_string(result.Started) + ", error \"" +
                     result.Error.message() + "\", lines " + std::to_string(result.LinesWritten) +
                     ", converted " + std::to_string(result.FilesConverted) + ", skipped " +
                     std::to_string(result.FilesSkipped) + ", not read " +
                     std::to_string(result.FilesNotRead) + ", line failed " +
                     std::to_string(result.LineFailed);
    outcome.Report = report.Lines;
    // The time a file was recorded (the fourth field) differs from run to run.
    for (const std::string& line : testing::LfLines(dir.Read("out/tarvik-ledger.tsv"))) {
      std::vector<std::string> fields;
      size_t from = 0;
      for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
      fields.push_back(line.substr(from));
      if (fields.size() > 3) fields[3] = "TIME";
      for (const std::string& field : fields) outcome.Ledger += field + "|";
      outcome.Ledger += "\n";
    }
    return outcome;
  }

  // The load on one thread, then with the files in flight on three threads in chunks of one,
  // of three and of as many records as the memory bound allows: the same outcome.
  void ExpectSameInFlight(DaySetup setup, const char* what,
                          std::initializer_list<int> chunks = {1, 3, 0}) {
    SCOPED_TRACE(what);
    setup.Jobs = 1;
    const DayOutcome one = Load(setup);
    for (int chunkRecords : chunks) {
      SCOPED_TRACE(chunkRecords);
      setup.Jobs = 3;
      setup.ChunkRecords = chunkRecords;
      EXPECT_EQ(Load(setup), one);
    }
  }

  testing::TempDir dir;
};

TEST_F(DayInFlightTest, SameAsOneThread) {
  for (size_t bufferSize : {size_t{1}, size_t{2000}, size_t{0}}) {
    DaySetup setup;
    setup.BufferSize = bufferSize;
    ExpectSameInFlight(setup, ("buffer " + std::to_string(bufferSize)).c_str());
  }
}

// The disk full in the middle of a file, and room again for the next one: the file keeps its
// whole lines, the failure box comes after them, and the next file is converted as if
// nothing had happened before it.
TEST_F(DayInFlightTest, FullDiskInTheMiddleFile) {
  const DayOutcome whole = Load(DaySetup());
  const std::string& text = whole.Outputs.at(OutputPath());
  for (int64_t at : {int64_t{0}, static_cast<int64_t>(text.size() / 2) - 7,
                     static_cast<int64_t>(text.size() / 2) + 100}) {
    for (size_t bufferSize : {size_t{1}, size_t{0}}) {
      DaySetup setup;
      setup.FailAfterBytes = at;
      setup.FreeSpaceAt = "a20060305_09.ama";
      setup.BufferSize = bufferSize;
      ExpectSameInFlight(setup, ("full at " + std::to_string(at)).c_str());
      setup.FreeSpaceAt.clear();
      ExpectSameInFlight(setup, ("full from " + std::to_string(at)).c_str());
    }
  }
}

// A stop (the window closed) once some lines are written, or in a box of one of the files:
// the output keeps whole lines, no later file is begun and no later box shown. A stop that
// comes between lines ends a run on several threads after the chunk being written, so its
// lines are those of one thread only in chunks of one record; in larger chunks they are the
// first lines of the whole day, with its boxes, and at least as many.
TEST_F(DayInFlightTest, StopRequested) {
  const DayOutcome whole = Load(DaySetup());
  const std::string& all = whole.Outputs.at(OutputPath());
  for (int lines : {0, 1, 40, 150}) {
    DaySetup setup;
    setup.StopAtLines = lines;
    ExpectSameInFlight(setup, ("stop at " + std::to_string(lines) + " lines").c_str(), {1});
    setup.Jobs = 3;
    setup.ChunkRecords = 0;
    const DayOutcome stopped = Load(setup);
    const auto output = stopped.Outputs.find(OutputPath());
    const std::string text = output == stopped.Outputs.end() ? "" : output->second;
    EXPECT_EQ(all.substr(0, text.size()), text);
    EXPECT_TRUE(text.empty() || text.ends_with("\r\n"));
    EXPECT_GE(testing::CountLines(text), lines);
    const std::vector<std::string> boxes = Boxes(stopped.Events);
    const std::vector<std::string> allBoxes = Boxes(whole.Events);
    ASSERT_LE(boxes.size(), allBoxes.size());
    EXPECT_TRUE(std::equal(boxes.begin(), boxes.end(), allBoxes.begin()));
  }
  for (const char* file : {"a20060305_02.ama", "b20060305_boxes.ama"}) {
    DaySetup setup;
    setup.StopInBoxOf = file;
    ExpectSameInFlight(setup, file);
  }
}

// With the ledger kept: the files it shows converted are skipped and the others recorded, a
// file cut short by a full disk is not recorded, and a second run skips what the first
// converted.
TEST_F(DayInFlightTest, Ledger) {
  DaySetup setup;
  setup.Once = true;
  const DayOutcome first = Load(setup);
  ASSERT_NE(first.Ledger, "");
  // Half of the files recorded before, the others not.
  std::string half;
  bool keep = true;
  for (const std::string& line : testing::LfLines(dir.Read("out/tarvik-ledger.tsv"))) {
    if (keep) half += line + "\n";
    keep = !keep;
  }
  setup.LedgerBefore = half;
  ExpectSameInFlight(setup, "half recorded");
  setup.LedgerBefore.clear();
  setup.FailAfterBytes = static_cast<int64_t>(first.Outputs.at(OutputPath()).size() / 3);
  setup.FreeSpaceAt = "a20060305_07.ama";
  ExpectSameInFlight(setup, "full disk");
}

// The settings saved in the window during the load: the files from then on are written with
// the new delimiter, though their lines were composed ahead with the old one.
TEST_F(DayInFlightTest, SettingsSavedDuringTheLoad) {
  DaySetup setup;
  setup.SaveSettingsAt = "a20060305_04.ama";
  ExpectSameInFlight(setup, "settings saved");
  const DayOutcome one = Load(setup);
  const std::string& text = one.Outputs.at(OutputPath());
  EXPECT_NE(text.find(';'), std::string::npos);
  EXPECT_NE(text.find('|'), std::string::npos);
}

// Another run holds the output and this one gives up waiting for it: the batch ends with the
// error, and nothing of the files decoded ahead shows (no box, no line, no figures).
TEST_F(DayInFlightTest, GivenUpWaitingForTheOutput) {
  std::filesystem::create_directory(dir.path() / "out");
  dir.Write("out/05032006_1.txt", "");
  std::unique_ptr<OutputSink> holder;
  ASSERT_TRUE(FileSystemOutput().OpenForAppend(OutputPath(), &holder).ok());
  ASSERT_TRUE(holder->LockExclusive([] { return false; }).ok());
  DaySetup setup;
  setup.FileSystem = true;
  setup.LockWaitSeconds = 0;
  setup.Jobs = 1;
  const DayOutcome one = Load(setup);
  setup.Jobs = 3;
  setup.ChunkRecords = 1;
  EXPECT_EQ(Load(setup), one);
  EXPECT_EQ(one.Outputs.at(OutputPath()), "");
  EXPECT_EQ(std::count_if(one.Events.begin(), one.Events.end(),
                          [](const std::string& e) { return e.starts_with("message: "); }),
            0);
  EXPECT_EQ(std::count_if(one.Events.begin(), one.Events.end(),
                          [](const std::string& e) { return e.starts_with("error: "); }),
            1);
}

}  // namespace
}  // namespace tarvik
