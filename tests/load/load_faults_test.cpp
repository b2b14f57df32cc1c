// Faults at the seams of the loads: an output that refuses bytes in the middle of a file or at
// its close, a disk that is full for every file, output folders that cannot hold the file,
// and entries of the AMA folder (or a picked file) that cannot be read as files.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "amagen/amagen.h"
#include "export/export_line.h"
#include "export/run_state.h"
#include "load/batch_load.h"
#include "load/single_load.h"
#include "platform/output_file.h"
#include "support/output_text.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/test_run_state.h"

namespace tarvik {
namespace {

using testing::CountLines;
using testing::WholeLinesWithin;

constexpr char kDelimiter = ';';
constexpr const char* kNullText = "N";

// Output files on the real file system whose sinks take only a budget of bytes each, one
// budget per file opened in turn (-1: no limit), and then refuse more as a full disk does.
// With FailClose every close is refused after its bytes were taken.
class BudgetOutput : public OutputOpener {
 public:
  Status OpenForAppend(const std::string& path, std::unique_ptr<OutputSink>* sink) override {
    std::unique_ptr<OutputSink> real;
    Status s = FileSystemOutput().OpenForAppend(path, &real);
    if (!s.ok()) return s;
    const size_t k = opens++;
    const int64_t budget = k < Budgets.size() ? Budgets[k] : -1;
    *sink = std::make_unique<BudgetSink>(std::move(real), budget, FailClose, path);
    return s;
  }

  std::vector<int64_t> Budgets;
  bool FailClose = false;
  size_t opens = 0;

 private:
  class BudgetSink : public OutputSink {
   public:
    BudgetSink(std::unique_ptr<OutputSink> real, int64_t budget, bool failClose, std::string path)
        : real_(std::move(real)), budget_(budget), failClose_(failClose), path_(std::move(path)) {}
    Status Write(const char* data, size_t size, size_t* written) override {
      size_t take = size;
      if (budget_ >= 0) take = static_cast<size_t>(std::min<int64_t>(budget_, int64_t(size)));
      Status s = real_->Write(data, take, written);
      if (budget_ >= 0) budget_ -= static_cast<int64_t>(*written);
      if (s.ok() && take < size) return Status::FromErrno(path_, ENOSPC);
      return s;
    }
    Status Truncate(int64_t size) override { return real_->Truncate(size); }
    int64_t InitialSize() const override { return real_->InitialSize(); }
    Status LockExclusive(const std::function<bool()>& keepWaiting) override {
      return real_->LockExclusive(keepWaiting);
    }
    Status Close() override {
      Status s = real_->Close();
      if (failClose_) return Status::FromErrno(path_, EIO);
      return s;
    }

   private:
    std::unique_ptr<OutputSink> real_;
    int64_t budget_;
    bool failClose_;
    std::string path_;
  };
};

amagen::File MakeAmaFile(uint64_t seed, int records) {
  amagen::Options o;
  o.Seed = seed;
  o.Records = records;
  o.FirstIndex = static_cast<uint32_t>(seed * 100000);
  return amagen::Generate(o);
}

std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Two days from 5 March 2006, one AMA file each, into out/05032006_2.txt.
class LoadFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "ama");
    std::filesystem::create_directories(dir.path() / "out");
    state.Settings = {.AmaDir = dir.Prefix() + "ama/",
                      .DestDir = dir.Prefix() + "out/",
                      .Delimiter = kDelimiter,
                      .NullText = kNullText};
    ui.Start = Date{2006, 3, 5};
    ui.Days = 2;
  }

  // Writes the AMA file of a day and returns the lines it must give.
  std::string PutDayFile(const std::string& name, const amagen::File& file) {
    dir.Write("ama/" + name, AsText(file.Bytes));
    return amagen::ExpectedOutput(file, kDelimiter, kNullText);
  }

  std::string OutputPath() const { return dir.Prefix() + "out/05032006_2.txt"; }
  std::string Output() const { return dir.Read("out/05032006_2.txt"); }

  testing::TempDir dir;
  testing::TestRunState state;
  testing::RecordingUi ui;
};

// A refused write used to be able to leave a partial line at the end of the file, or stop
// the whole batch; the file must keep exactly the whole lines that fitted, the box must say
// how many there are, and the next file of the batch must be converted as usual.
TEST_F(LoadFaultTest, FullDiskKeepsWholeLinesAndTriesNextFile) {
  struct Case {
    const char* name;
    int records;           // of the first day's file
    double fitsFraction;   // of its lines' bytes that the disk takes
    bool fileSizeLimit;    // the real file system refuses (RLIMIT_FSIZE), else an injected sink
  };
  const Case cases[] = {
      // Lines of 14000 records are over twice the writer's buffer: the disk fills up while
      // the file is converted, and the rest of its records are not.
      {"middle of a file", 14000, 0.6, false},
      {"at the close", 40, 0.5, false},
      {"at the close, nothing fits", 40, 0.0, false},
      {"largest file size, middle of a file", 14000, 0.6, true},
      {"largest file size, at the close", 40, 0.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path() / "out");
    std::filesystem::create_directories(dir.path() / "out");
    ui = testing::RecordingUi();
    ui.Days = 2;
    const std::string first = PutDayFile("x20060305.ama", MakeAmaFile(1, c.records));
    const std::string second = PutDayFile("x20060306.ama", MakeAmaFile(2, 30));
    const auto fits = static_cast<int64_t>(static_cast<double>(first.size()) * c.fitsFraction);
    const std::string kept = WholeLinesWithin(first, fits);

    if (c.fileSizeLimit) {
      // The first file may grow to `fits` bytes; afterwards the limit is lifted, as when
      // someone frees room on the disk.
      struct rlimit old {};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
      ::signal(SIGXFSZ, SIG_IGN);
      bool lifted = false;
      struct rlimit small = old;
      small.rlim_cur = static_cast<rlim_t>(fits);
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
      // The second day begins with its caption: lift the limit there.
      state.Seams.Output = &FileSystemOutput();
      class LiftUi : public testing::RecordingUi {
       public:
        void SetCaption(std::string_view text) override {
          RecordingUi::SetCaption(text);
          if (text.find("06.03.2006") != std::string_view::npos && lift) lift();
        }
        std::function<void()> lift;
      } liftUi;
      liftUi.Days = 2;
      liftUi.lift = [&] {
        ::setrlimit(RLIMIT_FSIZE, &old);
        lifted = true;
      };
      LoadResult result = AmaLoadAll(state, liftUi);
      ::setrlimit(RLIMIT_FSIZE, &old);
      ::signal(SIGXFSZ, SIG_DFL);
      EXPECT_TRUE(lifted);
      EXPECT_TRUE(result.Error.ok()) << result.Error.message();
      EXPECT_EQ(result.LinesWritten, CountLines(kept) + CountLines(second));
      EXPECT_EQ(liftUi.Messages, std::vector<std::string>{WriteFailureMessage(CountLines(kept))});
      EXPECT_TRUE(liftUi.Errors.empty());
      EXPECT_EQ(liftUi.Captions.back(), LoadedCaption(CountLines(kept) + CountLines(second)));
    } else {
      BudgetOutput budget;
      budget.Budgets = {fits, -1};
      state.Seams.Output = &budget;
      LoadResult result = AmaLoadAll(state, ui);
      EXPECT_TRUE(result.Error.ok()) << result.Error.message();
      EXPECT_EQ(budget.opens, 2u);
      EXPECT_EQ(result.LinesWritten, CountLines(kept) + CountLines(second));
      EXPECT_EQ(ui.Messages, std::vector<std::string>{WriteFailureMessage(CountLines(kept))});
      EXPECT_TRUE(ui.Errors.empty());
      EXPECT_EQ(ui.Captions.back(), LoadedCaption(CountLines(kept) + CountLines(second)));
    }
    const std::string got = Output();
    EXPECT_EQ(got.size(), kept.size() + second.size());
    EXPECT_TRUE(got == kept + second) << "the file does not hold the whole lines that fitted";
    std::filesystem::remove(dir.path() / "ama" / "x20060305.ama");
    std::filesystem::remove(dir.path() / "ama" / "x20060306.ama");
  }
}

// /dev/full takes nothing: each file of the batch gets the box with no line written, and the
// batch goes on to the next file and ends normally.
TEST_F(LoadFaultTest, DevFullGivesBoxForEveryFile) {
  PutDayFile("x20060305.ama", MakeAmaFile(1, 5));
  PutDayFile("x20060306.ama", MakeAmaFile(2, 5));
  ASSERT_EQ(::symlink("/dev/full", OutputPath().c_str()), 0);
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_TRUE(result.Error.ok()) << result.Error.message();
  EXPECT_EQ(result.LinesWritten, 0);
  EXPECT_EQ(ui.Messages, std::vector<std::string>(2, WriteFailureMessage(0)));
  EXPECT_TRUE(ui.Errors.empty());
  EXPECT_EQ(ui.Captions.back(), LoadedCaption(0));
  EXPECT_EQ(ui.Days, 1);
}

// A close that the file system refuses (its last text may not be on the disk) is an error
// of the batch: the error box, and no further file or day.
TEST_F(LoadFaultTest, RefusedCloseEndsTheBatch) {
  PutDayFile("x20060305.ama", MakeAmaFile(1, 5));
  PutDayFile("x20060306.ama", MakeAmaFile(2, 5));
  BudgetOutput output;
  output.FailClose = true;
  state.Seams.Output = &output;
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_FALSE(result.Error.ok());
  EXPECT_EQ(output.opens, 1u);
  EXPECT_EQ(ui.Errors, std::vector<std::string>{OutputPath() + ": " + std::strerror(EIO)});
  EXPECT_EQ(ui.Days, 2);  // the spinner is not set back after an error
}

// An output that cannot be opened ends the batch with the system's own text, before
// anything is decoded, and the next day is not tried. A named pipe in the output's place
// used to hold the batch in its open for ever.
TEST_F(LoadFaultTest, UnusableOutputEndsTheBatch) {
  struct Case {
    const char* name;
    std::string destDir;
    int errnum;
  };
  dir.Write("plain.txt", "a regular file\r\n");
  std::filesystem::create_directories(dir.path() / "pipe");
  ASSERT_EQ(::mkfifo((dir.Prefix() + "pipe/05032006_2.txt").c_str(), 0644), 0);
  std::filesystem::create_directories(dir.path() / "folder" / "05032006_2.txt");
  const Case cases[] = {
      {"folder that does not exist", dir.Prefix() + "missing/", ENOENT},
      {"regular file as the folder", dir.Prefix() + "plain.txt/", ENOTDIR},
      {"named pipe as the output file", dir.Prefix() + "pipe/", ENXIO},
      {"folder as the output file", dir.Prefix() + "folder/", EISDIR},
  };
  PutDayFile("x20060305.ama", MakeAmaFile(1, 5));
  PutDayFile("x20060306.ama", MakeAmaFile(2, 5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui = testing::RecordingUi();
    ui.Days = 2;
    state.Settings.DestDir = c.destDir;
    ::alarm(20);
    LoadResult result = AmaLoadAll(state, ui);
    ::alarm(0);
    const std::string path = c.destDir + "05032006_2.txt";
    EXPECT_EQ(result.Error.message(), path + ": " + std::strerror(c.errnum));
    EXPECT_EQ(ui.Errors, std::vector<std::string>{result.Error.message()});
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_EQ(result.LinesWritten, 0);
    for (const std::string& caption : ui.Captions)
      EXPECT_EQ(caption.find("06.03.2006"), std::string::npos) << "the second day was tried";
    EXPECT_EQ(ui.Days, 2);
  }
  EXPECT_EQ(dir.Read("plain.txt"), "a regular file\r\n");
}

// Entries that match the day's mask but are no readable file: each is skipped, the day's
// real file is converted, and only bytes counted in the search but not loaded give the
// mismatch box. A named pipe used to hang the batch in its open for ever.
TEST_F(LoadFaultTest, UnreadableEntriesAreSkipped) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;  // makes the entry at `path`
    bool mismatch;  // the search counted bytes that could not be loaded
  };
  const Case cases[] = {
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, false},
      {"link to nowhere",
       [](const std::string& p) { ASSERT_EQ(::symlink("/nonexistent/x.ama", p.c_str()), 0); },
       true},
      {"link to itself",
       [](const std::string& p) { ASSERT_EQ(::symlink(p.c_str(), p.c_str()), 0); }, true},
      {"named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       false},
  };
  ui.Days = 1;
  const std::string lines = PutDayFile("x20060305_1.ama", MakeAmaFile(1, 5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui = testing::RecordingUi();
    const std::string entry = dir.Prefix() + "ama/x20060305_2.ama";
    c.make(entry);
    std::filesystem::remove(dir.path() / "out" / "05032006_1.txt");
    // A hang shows as the end of the test program rather than as a stuck test run.
    ::alarm(20);
    LoadResult result = AmaLoadAll(state, ui);
    ::alarm(0);
    EXPECT_TRUE(result.Error.ok()) << result.Error.message();
    EXPECT_EQ(dir.Read("out/05032006_1.txt"), lines);
    EXPECT_TRUE(ui.Errors.empty());
    EXPECT_EQ(ui.Messages.size(), c.mismatch ? 1u : 0u);
    if (c.mismatch && !ui.Messages.empty()) {
      EXPECT_EQ(ui.Messages[0].rfind("Ошибка!\rНайдено:", 0), 0u) << ui.Messages[0];
    }
    std::filesystem::remove_all(entry);
  }
}

// The open of a named pipe no longer waits for a reader, but one that a program reads (the
// output handed on to another program) must still get every line, however far the writer
// runs ahead of the reader.
TEST_F(LoadFaultTest, NamedPipeWithReaderGetsEveryLine) {
  ui.Days = 1;
  const std::string lines = PutDayFile("x20060305.ama", MakeAmaFile(1, 2000));
  ASSERT_GT(lines.size(), 4u << 16);  // several times what a pipe holds
  const std::string pipe = dir.Prefix() + "out/05032006_1.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  // The reader is there before the batch opens the pipe; it reads until the batch has
  // written and closed it.
  const int readEnd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(readEnd, 0);
  std::string got;
  std::thread reader([&] {
    char chunk[4096];
    for (;;) {
      ssize_t n = ::read(readEnd, chunk, sizeof chunk);
      if (n > 0) {
        got.append(chunk, static_cast<size_t>(n));
      } else if (n == 0 && !got.empty()) {
        break;  // the writer has closed the pipe
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no writer or no data yet
      }
    }
    ::close(readEnd);
  });
  ::alarm(20);
  LoadResult result = AmaLoadAll(state, ui);
  ::alarm(0);
  reader.join();
  EXPECT_TRUE(result.Error.ok()) << result.Error.message();
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_EQ(got.size(), lines.size());
  EXPECT_TRUE(got == lines);
}

// A day whose only match is a folder has no data: it is reported as not found.
TEST_F(LoadFaultTest, FolderAloneIsDayWithoutFiles) {
  ui.Days = 1;
  std::filesystem::create_directory(dir.path() / "ama" / "x20060305.ama");
  LoadResult result = AmaLoadAll(state, ui);
  EXPECT_TRUE(result.Error.ok());
  EXPECT_EQ(ui.Messages, std::vector<std::string>{NotFoundMessage("05.03.2006")});
}

// A named pipe picked in the open-file dialog used to hold the load in its open for ever; it
// reads as an empty file.
TEST_F(LoadFaultTest, PickedNamedPipeReadsAsEmpty) {
  const std::string pipe = dir.Prefix() + "ama/picked.ama";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  ui.DialogAnswers.push_back(pipe);
  ::alarm(20);
  LoadResult result = AmaLoadOne(state, ui);
  ::alarm(0);
  EXPECT_TRUE(result.Error.ok()) << result.Error.message();
  EXPECT_EQ(result.LinesWritten, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "picked.txt"));
  EXPECT_TRUE(ui.Messages.empty());
}

}  // namespace
}  // namespace tarvik

#endif  // _WIN32
