// The computer's file system as the output of conversion runs: appended to, created when
// missing, never replaced, on Linux and on Windows alike.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <fstream>

#include "platform/output_file.h"
#include "support/temp_dir.h"

namespace tarvik {
namespace {

class FileSystemOutputTest : public ::testing::Test {
 protected:
  // Opens `name` in the folder, writes `text` through the sink and closes it.
  Status Append(const std::string& name, const std::string& text, int64_t* initialSize) {
    std::unique_ptr<OutputSink> sink;
    Status opened = FileSystemOutput().OpenForAppend(dir.Prefix() + name, &sink);
    if (!opened.ok()) return opened;
    *initialSize = sink->InitialSize();
    size_t written = 0;
    Status status = sink->Write(text.data(), text.size(), &written);
    Status closed = sink->Close();
    return status.ok() ? closed : status;
  }

  testing::TempDir dir;
};

// An output opened with truncation or at offset 0 would lose the lines of earlier loads.
TEST_F(FileSystemOutputTest, AppendsBehindEarlierTextAndCreatesMissingFiles) {
  struct Case {
    const char* name;
    const char* file;
    const char* before;  // nullptr: no file yet
    std::string expected;
  };
  const Case cases[] = {
      {"missing file is created", "new.txt", nullptr, "b;c\r\n"},
      {"existing text kept in front", "old.txt", "a;b\r\n", "a;b\r\nb;c\r\n"},
      // A Cyrillic name reaches the system as the same name, not in another code page.
      {"non-ASCII name", "\xD0\xB8\xD1\x82\xD0\xBE\xD0\xB3.txt", "x\r\n", "x\r\nb;c\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) dir.Write(c.file, c.before);
    int64_t initialSize = -1;
    ASSERT_TRUE(Append(c.file, "b;c\r\n", &initialSize).ok());
    EXPECT_EQ(initialSize, c.before ? static_cast<int64_t>(std::string(c.before).size()) : 0);
    EXPECT_EQ(dir.Read(c.file), c.expected);
  }
}

// Another program appending to the same file meanwhile must not have its text overwritten:
// every write goes to the file's end as it is at that moment.
TEST_F(FileSystemOutputTest, WritesGoBehindWhatOthersAppendedMeanwhile) {
  std::unique_ptr<OutputSink> sink;
  ASSERT_TRUE(FileSystemOutput().OpenForAppend(dir.Prefix() + "shared.txt", &sink).ok());
  size_t written = 0;
  ASSERT_TRUE(sink->Write("one\r\n", 5, &written).ok());
  {
    std::ofstream other(dir.path() / "shared.txt", std::ios::binary | std::ios::app);
    other << "other\r\n";
  }
  ASSERT_TRUE(sink->Write("two\r\n", 5, &written).ok());
  ASSERT_TRUE(sink->Close().ok());
  EXPECT_EQ(dir.Read("shared.txt"), "one\r\nother\r\ntwo\r\n");
}

// Cutting back after a refused write must leave exactly the whole lines.
TEST_F(FileSystemOutputTest, TruncateCutsBackToGivenSize) {
  dir.Write("cut.txt", "a\r\n");
  std::unique_ptr<OutputSink> sink;
  ASSERT_TRUE(FileSystemOutput().OpenForAppend(dir.Prefix() + "cut.txt", &sink).ok());
  size_t written = 0;
  ASSERT_TRUE(sink->Write("b\r\npart", 7, &written).ok());
  ASSERT_TRUE(sink->Truncate(6).ok());
  ASSERT_TRUE(sink->Write("c\r\n", 3, &written).ok());
  ASSERT_TRUE(sink->Close().ok());
  EXPECT_EQ(dir.Read("cut.txt"), "a\r\nb\r\nc\r\n");
}

// A folder that does not exist: the error names the path and carries the system's text.
TEST_F(FileSystemOutputTest, MissingFolderIsAnErrorNamingThePath) {
  const std::string path = dir.Prefix() + "no-such-folder/out.txt";
  std::unique_ptr<OutputSink> sink;
  Status status = FileSystemOutput().OpenForAppend(path, &sink);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.kind(), Status::Kind::kNotFound);
  EXPECT_EQ(sink, nullptr);
  EXPECT_EQ(status.message().rfind(path + ": ", 0), 0u) << status.message();
  EXPECT_GT(status.message().size(), path.size() + 2);
}

#ifndef _WIN32  // /dev/full and RLIMIT_FSIZE are POSIX
// A write that the system refuses after taking part of the bytes, or none, must say how many
// it took (the writer cuts the file back to them) and why it stopped.
TEST_F(FileSystemOutputTest, RefusedWriteTellsWhatWasTaken) {
  struct Case {
    const char* name;
    std::string path;
    rlim_t fileSizeLimit;  // RLIM_INFINITY: none
    size_t taken;
    Status::Kind kind;
  };
  const Case cases[] = {
      {"full disk", "/dev/full", RLIM_INFINITY, 0, Status::Kind::kNoSpace},
      {"file size limit inside the text", dir.Prefix() + "limit.txt", 3, 3,
       Status::Kind::kTooBig},
  };
  const std::string text = "b;c\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<OutputSink> sink;
    ASSERT_TRUE(FileSystemOutput().OpenForAppend(c.path, &sink).ok());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = c.fileSizeLimit;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    size_t written = 99;
    Status status = sink->Write(text.data(), text.size(), &written);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.kind(), c.kind) << status.message();
    EXPECT_EQ(status.message().rfind(c.path + ": ", 0), 0u) << status.message();
    EXPECT_EQ(written, c.taken);
    EXPECT_TRUE(sink->Close().ok());
  }
  EXPECT_EQ(dir.Read("limit.txt"), text.substr(0, 3));
}
#endif

}  // namespace
}  // namespace tarvik
