// Folders and names outside ASCII through the whole platform layer: the run state holds
// them as UTF-8 on every system, and on Windows each call must hand the system their wide
// form (the ANSI calls would name other files or none).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "app/settings.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace tarvik {
namespace {

// "звонки" (calls): a folder name a Cyrillic operator would use.
const std::string kFolder = "\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBA\xD0\xB8";
// "станция_20060305.AMA"
const std::string kName =
    "\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F_20060305.AMA";

// A found name used to come back in another code page, so the second pass opened nothing.
TEST(UnicodePathsTest, SearchFindsAndReadOpensTheSameNamedFile) {
  testing::TempDir dir;
  dir.Write(kFolder + "/" + kName, std::string("\xC8\x00\x10", 3));
  const std::string folder = dir.Prefix() + kFolder + "/";

  std::vector<DirEntry> found = SearchDirectory(SplitSearchPattern(folder + "*20060305*.ama"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Name, kName);
  EXPECT_EQ(found[0].Size, 3);

  std::unique_ptr<ReadOnlyFile> file;
  ASSERT_TRUE(ReadOnlyFile::Open(folder + found[0].Name, &file).ok());
  EXPECT_EQ(file->Size(), 3);
  uint8_t bytes[4] = {1, 1, 1, 1};
  int64_t got = 0;
  ASSERT_TRUE(file->ReadAll(bytes, 4, &got).ok());
  EXPECT_EQ(got, 3);
  EXPECT_EQ(bytes[0], 0xC8);
  EXPECT_EQ(bytes[2], 0x10);
}

// A settings file under a Cyrillic folder (the program's own folder, or one given with
// --settings) must open for reading and writing.
TEST(UnicodePathsTest, OpenFileWritesAndReadsUnderACyrillicFolder) {
  testing::TempDir dir;
  dir.Write(kFolder + "/keep", "");
  const std::string path = dir.Prefix() + kFolder + "/Sorvel.ini";
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(OpenFile(path, "wb"), std::fclose);
    ASSERT_NE(out, nullptr);
    std::fputs("a=b\r\n", out.get());
  }
  EXPECT_EQ(dir.Read(kFolder + "/Sorvel.ini"), "a=b\r\n");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenFile(path, "rb"), std::fclose);
  EXPECT_NE(in, nullptr);
  EXPECT_EQ(OpenFile(dir.Prefix() + kFolder + "/missing.ini", "rb"), nullptr);
}

// The settings file's CP1251 folder text names the folder that holds the files.
TEST(UnicodePathsTest, SettingsFolderTextNamesTheCyrillicFolder) {
  testing::TempDir dir;
  dir.Write(kFolder + "/" + kName, "x");
  SettingsGrid grid;
  grid.Lines = {"a=" + Utf8ToCp1251(dir.Prefix() + kFolder + "/")};
  std::vector<DirEntry> found = SearchDirectory(SplitSearchPattern(grid.ValueText(0) + "*.ama"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Name, kName);
}

}  // namespace
}  // namespace tarvik
