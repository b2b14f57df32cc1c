#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <filesystem>

#include "support/temp_dir.h"

namespace tarvik {
namespace {

TEST(MatchesMaskTest, WildcardsAndLetterCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*20060305*.ama", "x20060305y.ama", true},
      {"*20060305*.ama", "20060305.ama", true},     // "*" also stands for nothing
      {"*20060305*.ama", "X20060305.AMA", true},    // capitals match the mask
      {"*20060305*.ama", "x20060305.amax", false},  // the mask ends with ".ama"
      {"*20060305*.ama", "x2006035.ama", false},
      {"*20060305*.ama", "x20060305", false},
      {"*.ama", ".ama", true},
      {"*.ama", "a.ama.ama", true},  // the first ".ama" is not the end: backtrack
      {"a?c", "abc", true},
      {"a?c", "ac", false},          // "?" is exactly one character
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},  // no runaway backtracking
      {"Ä*", "ä", false},           // only A to Z fold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " / " + c.name);
    EXPECT_EQ(MatchesMask(c.mask, c.name), c.matches);
  }
}

TEST(SplitSearchPatternTest, CutsAtLastSeparator) {
  struct Case {
    const char* pattern;
    const char* folder;
    const char* mask;
  };
  const Case cases[] = {
      {"/data/ama/*20060305*.ama", "/data/ama/", "*20060305*.ama"},
      // A folder text without its separator: the search looks in the parent folder for
      // names that begin with the folder's name.
      {"/data/ama*20060305*.ama", "/data/", "ama*20060305*.ama"},
      {"*.ama", "", "*.ama"},
      {"/", "/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    SearchPattern p = SplitSearchPattern(c.pattern);
    EXPECT_EQ(p.Folder, c.folder);
    EXPECT_EQ(p.Mask, c.mask);
  }
}

TEST(NameOrderTest, LettersComparedInCapitals) {
  struct Case {
    const char* a;
    const char* b;
  };
  // Each pair in order: a before b, never b before a.
  const Case cases[] = {
      {"a20060305.ama", "B20060305.AMA"},  // letter case plays no part
      {"AA.ama", "ab.ama"},
      {"a1.ama", "a_1.ama"},   // "_" comes after the digits and after "Z" as in capitals
      {"Z.ama", "_.ama"},
      {"a.ama", "a.ama.ama"},  // a name before its own continuation
      {"A.ama", "a.ama"},      // same in capitals: byte order, so the order is total
      {"a9.ama", "\xD0\xB0.ama"},  // bytes beyond ASCII after it, as they stand
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_TRUE(NameOrderLess(c.a, c.b));
    EXPECT_FALSE(NameOrderLess(c.b, c.a));
  }
  EXPECT_FALSE(NameOrderLess("a.ama", "a.ama"));
}

TEST(SplitCommandLineTest, BlanksOutsideQuotesAndPlainBackslashes) {
  using Args = std::vector<std::string>;
  struct Case {
    const char* line;
    Args args;
  };
  const Case cases[] = {
      {"tarvik-cli.exe -x", {"tarvik-cli.exe", "-x"}},
      // A folder ending in a backslash before the closing quote keeps both, and the
      // switches after it stay switches.
      {R"(t.exe -s "D:\ama files\" -d "D:\out\" -e)",
       {"t.exe", "-s", "D:\\ama files\\", "-d", "D:\\out\\", "-e"}},
      {R"("C:\Program Files\Tarvik\tarvik.exe"  -f)",
       {"C:\\Program Files\\Tarvik\\tarvik.exe", "-f"}},
      {"t.exe\t-n\t \tdaily  ", {"t.exe", "-n", "daily"}},  // runs of blanks and TABs
      {R"(t.exe -n "" -x)", {"t.exe", "-n", "", "-x"}},        // an empty argument
      {R"(t.exe D:\a" b"\c)", {"t.exe", "D:\\a b\\c"}},  // quotes inside an argument
      {R"(t.exe "open)", {"t.exe", "open"}},                   // an unclosed quote
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(c.line), c.args);
  }
}

class SearchDirectoryTest : public ::testing::Test {
 protected:
  std::vector<DirEntry> Search(const std::string& mask, Status* error = nullptr) {
    return SearchDirectory(SplitSearchPattern(dir.Prefix() + mask), error);
  }
  testing::TempDir dir;
};

TEST_F(SearchDirectoryTest, FindsEntriesOfEveryKindWithSizesInNameOrder) {
  dir.Write("c20060305.ama", "12345");
  dir.Write("B20060305.AMA", "");
  dir.Write("c20060306.ama", "xx");
  dir.Write("a_20060305.ama", "1");
  std::filesystem::create_directory(dir.path() / "A20060305.ama");
  Status error = Status::Error(Status::Kind::kOther, "not set");
  std::vector<DirEntry> found = Search("*20060305*.ama", &error);
  EXPECT_TRUE(error.ok()) << error.message();
  ASSERT_EQ(found.size(), 4u);
  // A folder whose name matches is an entry too, of size 0.
  EXPECT_EQ(found[0].Name, "A20060305.ama");
  EXPECT_TRUE(found[0].IsFolder);
  EXPECT_EQ(found[0].Size, 0);
  EXPECT_EQ(found[1].Name, "a_20060305.ama");
  EXPECT_EQ(found[2].Name, "B20060305.AMA");
  EXPECT_EQ(found[2].Size, 0);
  EXPECT_EQ(found[3].Name, "c20060305.ama");
  EXPECT_EQ(found[3].Size, 5);
  EXPECT_FALSE(found[3].IsFolder);
}

// Many names, made in an order of their own: the listing is in name order whatever order the
// directory keeps them in.
TEST_F(SearchDirectoryTest, ListingIsSortedWhateverTheDirectoryOrder) {
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) {
    const int k = (i * 37) % 60;
    names.push_back((k % 2 ? 'X' : 'x') + std::to_string(k) + ".ama");
    dir.Write(names.back(), "");
  }
  std::vector<DirEntry> found = Search("*.ama");
  ASSERT_EQ(found.size(), names.size());
  std::sort(names.begin(), names.end(), NameOrderLess);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(found[i].Name, names[i]) << i;
}

TEST_F(SearchDirectoryTest, MissingFolderHasNoEntriesAndSaysWhy) {
  Status error;
  EXPECT_TRUE(Search("none/*.ama", &error).empty());
  EXPECT_EQ(error.kind(), Status::Kind::kNotFound) << error.message();
  EXPECT_NE(error.message().find("none"), std::string::npos) << error.message();
  // A folder path through a regular file.
  dir.Write("file", "x");
  EXPECT_TRUE(Search("file/*.ama", &error).empty());
#ifdef _WIN32
  EXPECT_FALSE(error.ok());  // Windows' answer varies ("invalid name" under Wine)
#else
  EXPECT_EQ(error.kind(), Status::Kind::kNotAFolder) << error.message();
#endif
  // A folder that is there but holds no match is no error.
  EXPECT_TRUE(Search("*.ama", &error).empty());
  EXPECT_TRUE(error.ok()) << error.message();
}

#ifndef _WIN32  // links need privileges on Windows
TEST_F(SearchDirectoryTest, DanglingLinkIsFoundWithItsOwnSize) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need privileges on Windows";
#endif
  // A file that vanished behind a link is still listed, so the load can tell it was not read.
  std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "x20060305.ama");
  std::vector<DirEntry> found = Search("*.ama");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_GT(found[0].Size, 0);
}
#endif

TEST(ReadOnlyFileTest, ReadsWholeFileIntoZeroEndedBuffer) {
  testing::TempDir dir;
  std::string path = dir.Write("a.ama", "abc");
  std::unique_ptr<ReadOnlyFile> file;
  ASSERT_TRUE(ReadOnlyFile::Open(path, &file).ok());
  ASSERT_EQ(file->Size(), 3);
  std::unique_ptr<uint8_t[]> buffer = NewDataBuffer(8);
  int64_t got = -1;
  ASSERT_TRUE(file->ReadAll(buffer.get(), 8, &got).ok());
  EXPECT_EQ(got, 3);  // stops at the end of a file shorter than the room
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.get()), 3), "abc");
  for (int i = 3; i <= 8; ++i) EXPECT_EQ(buffer[i], 0) << i;
  got = -1;
  ASSERT_TRUE(file->ReadAll(buffer.get(), 2, &got).ok());
  EXPECT_EQ(got, 2);  // reads no more than asked
}

TEST(ReadOnlyFileTest, FolderAndMissingFileAreErrorsNamingThePath) {
  testing::TempDir dir;
  using Kind = Status::Kind;
  struct Case {
    std::string path;
    Kind kind;
    Kind windowsKind;  // Windows refuses to open a folder as a file
  };
  const Case cases[] = {
      {dir.path().string(), Kind::kIsAFolder, Kind::kRefused},
      {dir.Prefix() + "missing.ama", Kind::kNotFound, Kind::kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::unique_ptr<ReadOnlyFile> file;
    Status s = ReadOnlyFile::Open(c.path, &file);
    EXPECT_FALSE(s.ok());
#ifdef _WIN32
    EXPECT_EQ(s.kind(), c.windowsKind) << s.message();
#else
    EXPECT_EQ(s.kind(), c.kind) << s.message();
#endif
    EXPECT_NE(s.message().find(c.path), std::string::npos) << s.message();
    EXPECT_FALSE(file);
  }
}

TEST(ReadDataBufferTest, BytesPastTheReadAreZero) {
  // The buffer is not zero-filled in advance, so every byte the read leaves must be cleared,
  // also when the file is shorter than the size its directory entry gave.
  testing::TempDir dir;
  std::string path = dir.Write("a.ama", "abc");
  for (int64_t size : {0, 2, 3, 4096}) {
    SCOPED_TRACE(size);
    std::unique_ptr<ReadOnlyFile> file;
    ASSERT_TRUE(ReadOnlyFile::Open(path, &file).ok());
    std::unique_ptr<uint8_t[]> buffer;
    int64_t got = -1;
    ASSERT_TRUE(ReadDataBuffer(*file, path, size, &buffer, &got).ok());
    ASSERT_TRUE(buffer);
    EXPECT_EQ(got, std::min<int64_t>(size, 3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.get()), got), std::string("abc", got));
    for (int64_t i = got; i <= size; ++i) ASSERT_EQ(buffer[i], 0) << i;
  }
}

// A large file (its buffer is given the large-page hint) is read whole, every byte in its
// place, and the byte behind it is zero; a size above the file's leaves zeros there too. On
// four threads it is read in two parts at once through the system's own reads.
TEST(ReadDataBufferTest, LargeFileReadWhole) {
  testing::TempDir dir;
  std::string bytes(17 * 1024 * 1024 + 3, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  std::string path = dir.Write("big.ama", bytes);
  const int64_t fileSize = static_cast<int64_t>(bytes.size());
  for (int64_t size : {fileSize, fileSize + 5}) {
    for (int threads : {1, 4}) {
      SCOPED_TRACE(::testing::Message() << size << " bytes, " << threads << " threads");
      std::unique_ptr<ReadOnlyFile> file;
      ASSERT_TRUE(ReadOnlyFile::Open(path, &file).ok());
      std::unique_ptr<uint8_t[]> buffer;
      int64_t got = -1;
      ASSERT_TRUE(ReadDataBuffer(*file, path, size, &buffer, &got, threads).ok());
      ASSERT_EQ(got, fileSize);
      EXPECT_TRUE(std::memcmp(buffer.get(), bytes.data(), bytes.size()) == 0);
      for (int64_t i = got; i <= size; ++i) ASSERT_EQ(buffer[i], 0) << i;
    }
  }
}

// Read in parts on several threads: every byte in its place, whatever the number of parts;
// and a file that ends early (it shrank between the size and the read) ends the read where
// the first part ended early, with zeros behind it, as one read from the start would.
TEST(ReadDataBufferTest, ReadInPartsAsOneRead) {
  constexpr int64_t kSize = (int64_t{8} << 20) * 3 + 1001;  // three parts of 8 MiB and a bit
  class Shrunk : public ReadOnlyFile {
   public:
    explicit Shrunk(int64_t end) : end_(end) {}
    int64_t Size() const override { return kSize; }
    Status ReadAt(int64_t offset, uint8_t* buffer, int64_t capacity, int64_t* got) override {
      *got = std::clamp<int64_t>(end_ - offset, 0, capacity);
      for (int64_t i = 0; i < *got; ++i) buffer[i] = static_cast<uint8_t>((offset + i) % 251);
      return Status::Ok();
    }

   private:
    int64_t end_;
  };
  std::vector<uint8_t> whole(kSize + 1);
  for (int64_t i = 0; i < kSize; ++i) whole[i] = static_cast<uint8_t>(i % 251);
  for (int threads : {2, 3, 8}) {
    for (int64_t end : {kSize, kSize - 1, (int64_t{8} << 20) * 2 + 5, int64_t{77}, int64_t{0}}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, file ends at " << end);
      Shrunk file(end);
      std::unique_ptr<uint8_t[]> buffer;
      int64_t got = -1;
      ASSERT_TRUE(ReadDataBuffer(file, "x.ama", kSize, &buffer, &got, threads).ok());
      ASSERT_EQ(got, end);
      std::vector<uint8_t> expected(whole.begin(), whole.begin() + end);
      expected.resize(kSize + 1, 0);
      EXPECT_TRUE(std::memcmp(buffer.get(), expected.data(), expected.size()) == 0);
    }
  }
}

TEST(ProgramFolderTest, IsTheFolderOfTheRunningProgram) {
  std::string folder = ProgramFolder(nullptr);
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(IsPathSeparator(folder.back()));
  EXPECT_TRUE(std::filesystem::exists(folder + "tarvik_tests") ||
              std::filesystem::exists(folder + "tarvik_tests.exe"));
}

}  // namespace
}  // namespace tarvik
