// Two runs appending to one output file: the exclusive lock that a run holds on its output
// file while it appends, the caption of a run that waits for it, and two processes converting
// into one file at once.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "export/convert.h"
#include "export/run_state.h"
#include "load/batch_load.h"
#include "platform/output_file.h"
#include "support/ama_buffer.h"
#include "support/ama_records.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/test_run_state.h"

namespace tarvik {
namespace {

void Prepare(RunState& state, OutputOpener& output, const std::string& destDir) {
  state.Seams.Output = &output;
  state.Settings = {.DestDir = destDir, .Delimiter = ';'};
  state.Counting.OutputBaseName = "05032006_1";
  ResetRunCounters(state);
}

// The lines that converting `bytes` gives, converted in memory.
std::string LinesOf(const std::string& bytes) {
  testing::TestRunState state;
  MemoryOutput files;
  Prepare(state, files, "");
  testing::LoadBuffer(state.Decoding, bytes);
  testing::RecordingUi ui;
  EXPECT_TRUE(ConvertBuffer(state, ui).ok());
  return files.Files["05032006_1.txt"];
}

// A recording Ui that runs `onEvents` at every event call.
class HookUi : public testing::RecordingUi {
 public:
  void ProcessPendingEvents() override {
    RecordingUi::ProcessPendingEvents();
    if (onEvents) onEvents();
  }
  std::function<void()> onEvents;
};

class OutputLockTest : public ::testing::Test {
 protected:
  std::string OutputPath() const { return dir.Prefix() + "05032006_1.txt"; }

  // The file `path` opened and taken as another run holds it (nobody holds it yet); null when
  // either fails.
  static std::unique_ptr<OutputWriter> Hold(const std::string& path) {
    std::unique_ptr<OutputSink> sink;
    if (!FileSystemOutput().OpenForAppend(path, &sink).ok()) return nullptr;
    const Status locked = sink->LockExclusive([] {
      ADD_FAILURE() << "nobody else holds the file";
      return false;
    });
    if (!locked.ok()) return nullptr;
    return std::make_unique<OutputWriter>(std::move(sink));
  }

  testing::TempDir dir;
};

// A second run used to append into the middle of the first one's output; it must wait,
// say so in the caption, keep the window responsive, and append behind the first run's lines.
TEST_F(OutputLockTest, RunWaitsForHolderAndSaysSo) {
  std::unique_ptr<OutputWriter> holder = Hold(OutputPath());
  ASSERT_TRUE(holder);

  testing::TestRunState state;
  Prepare(state, FileSystemOutput(), dir.Prefix());
  const std::string bytes = testing::HeadOnlyRecords(3);
  testing::LoadBuffer(state.Decoding, bytes);
  HookUi ui;
  int waits = 0;
  ui.onEvents = [&] {
    if (!holder) return;
    // The run is waiting now: the holder writes its line and lets the file go.
    ++waits;
    holder->Put("holder's line");
    ASSERT_TRUE(holder->EndLine().ok());
    ASSERT_TRUE(holder->Close().ok());
    holder.reset();
  };
  ASSERT_TRUE(ConvertBuffer(state, ui).ok());

  EXPECT_EQ(waits, 1);
  EXPECT_EQ(ui.Captions, std::vector<std::string>{WaitingForFileCaption(OutputPath())});
  EXPECT_EQ(dir.Read("05032006_1.txt"), "holder's line\r\n" + LinesOf(bytes));
  EXPECT_EQ(state.Counting.LineCounter, 4);
}

// Closing the window while its run waits for another run's file: the wait ends at once,
// nothing is written and no error is shown.
TEST_F(OutputLockTest, StopEndsTheWait) {
  std::unique_ptr<OutputSink> holder;
  ASSERT_TRUE(FileSystemOutput().OpenForAppend(OutputPath(), &holder).ok());
  ASSERT_TRUE(holder->LockExclusive([] { return false; }).ok());

  testing::TestRunState state;
  Prepare(state, FileSystemOutput(), dir.Prefix());
  testing::LoadBuffer(state.Decoding, testing::HeadOnlyRecords(3));
  HookUi ui;
  ui.onEvents = [&] { state.StopRequested = true; };
  EXPECT_TRUE(ConvertBuffer(state, ui).ok());
  EXPECT_EQ(ui.PendingEventCalls, 1);  // one call while waiting, none for records
  EXPECT_EQ(dir.Read("05032006_1.txt"), "");
  EXPECT_EQ(state.Counting.LineCounter, 1);
  EXPECT_TRUE(ui.Errors.empty());
  ASSERT_TRUE(holder->Close().ok());
}

// Runs for other days without files used to make error.txt afresh and write their line at
// once, so two of them could leave both lines. The note waits for the file like an output.
TEST_F(OutputLockTest, ErrorFileWaitsForHolder) {
  const std::string errorPath = dir.Prefix() + "error.txt";
  std::unique_ptr<OutputWriter> holder = Hold(errorPath);
  ASSERT_TRUE(holder);

  testing::TestRunState state;
  Prepare(state, FileSystemOutput(), dir.Prefix());
  std::filesystem::create_directory(dir.path() / "ama");  // no files for the day
  state.Settings.AmaDir = dir.Prefix() + "ama/";
  state.Switches.ErrorFileMode = true;
  HookUi ui;
  ui.onEvents = [&] {
    if (!holder) return;
    holder->Put("files for 04.03.2006 are not found");
    ASSERT_TRUE(holder->EndLine().ok());
    ASSERT_TRUE(holder->Close().ok());
    holder.reset();
  };
  const LoadResult result = AmaLoadAll(state, ui);
  EXPECT_TRUE(result.Error.ok()) << result.Error.message();
  EXPECT_TRUE(result.ErrorFileWritten);
  EXPECT_EQ(std::count(ui.Captions.begin(), ui.Captions.end(), WaitingForFileCaption(errorPath)),
            1);
  EXPECT_EQ(dir.Read("error.txt"), "files for 05.03.2006 are not found\r\n");

  // Stopped while it waits (the window closed): the holder's file is left as it is.
  std::unique_ptr<OutputSink> again;
  ASSERT_TRUE(FileSystemOutput().OpenForAppend(errorPath, &again).ok());
  ASSERT_TRUE(again->LockExclusive([] { return false; }).ok());
  ui.onEvents = [&] { state.StopRequested = true; };
  ui.Start = Date{2006, 3, 7};
  ui.Days = 1;
  EXPECT_FALSE(AmaLoadAll(state, ui).ErrorFileWritten);
  EXPECT_EQ(dir.Read("error.txt"), "files for 05.03.2006 are not found\r\n");
  ASSERT_TRUE(again->Close().ok());
}

// The size taken before the wait would be stale: a cut-back after a refused write would
// then cut off the other run's lines, or leave a partial line of its own.
TEST_F(OutputLockTest, SizeIsReadAgainAfterTheWait) {
  std::unique_ptr<OutputSink> first;
  std::unique_ptr<OutputSink> second;
  ASSERT_TRUE(FileSystemOutput().OpenForAppend(OutputPath(), &first).ok());
  ASSERT_TRUE(first->LockExclusive([] { return false; }).ok());
  ASSERT_TRUE(FileSystemOutput().OpenForAppend(OutputPath(), &second).ok());
  EXPECT_EQ(second->InitialSize(), 0);

  const std::string text = "a line of the first run\r\n";
  ASSERT_TRUE(second
                  ->LockExclusive([&] {
                    if (!first) return true;
                    size_t written = 0;
                    EXPECT_TRUE(first->Write(text.data(), text.size(), &written).ok());
                    EXPECT_TRUE(first->Close().ok());
                    first.reset();
                    return true;
                  })
                  .ok());
  EXPECT_EQ(second->InitialSize(), static_cast<int64_t>(text.size()));
  EXPECT_TRUE(second->Close().ok());
}

#ifndef _WIN32
// A scheduled console run and the window converting into one folder: two processes append
// to one output file at once, each writing several buffers' worth. The lines of each run
// must stand together, one run after the other.
TEST_F(OutputLockTest, TwoProcessesDoNotInterleave) {
  // About 3 MB of lines per run, several times the writer's buffer.
  constexpr int kRecords = 30000;
  const std::string first = testing::HeadOnlyRecords(kRecords, 0);
  const std::string second = testing::HeadOnlyRecords(kRecords, kRecords);

  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  auto start = [&](const std::string& bytes) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: wait at the gate, so that both runs begin together, then convert.
    ::close(gate[1]);
    char c;
    while (::read(gate[0], &c, 1) > 0) {
    }
    testing::TestRunState state;
    Prepare(state, FileSystemOutput(), dir.Prefix());
    testing::LoadBuffer(state.Decoding, bytes);
    testing::RecordingUi ui;
    const bool ok = ConvertBuffer(state, ui).ok() && ui.Messages.empty();
    ::_exit(ok ? 0 : 1);
  };
  const pid_t a = start(first);
  ASSERT_GT(a, 0);
  const pid_t b = start(second);
  ASSERT_GT(b, 0);
  ::close(gate[0]);
  ::close(gate[1]);  // opens the gate
  for (pid_t pid : {a, b}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::string text = dir.Read("05032006_1.txt");
  const std::string linesA = LinesOf(first);
  const std::string linesB = LinesOf(second);
  ASSERT_EQ(text.size(), linesA.size() + linesB.size());
  EXPECT_TRUE(text == linesA + linesB || text == linesB + linesA)
      << "the two runs' lines are mixed";
}

#endif  // _WIN32

}  // namespace
}  // namespace tarvik
