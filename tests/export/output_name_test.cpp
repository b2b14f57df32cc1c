// Naming of the output files: the date stamp, the batch name, the picked file's name and the
// name a run settles on in each mode.
#include "export/output_name.h"

#include <gtest/gtest.h>

#include <string>

#include "export/run_state.h"
#include "platform/files.h"

namespace tarvik {
namespace {

// DDMMYYYY, each part cut to its width; a single character gets "0" in front, and a year of
// exactly two characters "20".
TEST(DateStampTest, PartsCutAndPadded) {
  struct Case {
    Date date;
    std::string expected;
  };
  const Case cases[] = {
      {{2006, 3, 5}, "05032006"},  {{2006, 4, 7}, "07042006"},  {{1999, 12, 31}, "31121999"},
      {{2010, 10, 10}, "10102010"}, {{6, 3, 5}, "05036"},       {{99, 3, 5}, "05032099"},
      {{12345, 3, 5}, "05031234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(DateStamp(c.date), c.expected);
  }
  EXPECT_EQ(BatchName({2006, 3, 5}, 1), "05032006_1");
  EXPECT_EQ(BatchName({2006, 12, 30}, 14), "30122006_14");
}

// The picked file's name from its last folder separator to its first ".". "\" and a drive's
// ":" end a folder only where the system says so; on Linux they are part of the name.
TEST(SingleFileBaseNameOfTest, NameUpToItsFirstDot) {
  const bool windows = IsPathSeparator('\\');
  struct Case {
    const char* path;
    std::string name;
  };
  const Case cases[] = {
      {"/ama/a.b.ama", "a"},
      {"/ama/day5", "day5"},
      {"/ama/.x", ""},
      {"/ama/", ""},
      {"a.ama", "a"},
      {"", ""},
      {"/ama.d/b", "b"},  // a dot in a folder's name is no dot of the file's
      {"C:\\ama\\a.b.ama", windows ? "a" : "C:\\ama\\a"},
      {"C:a.ama", windows ? "a" : "C:a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SingleFileBaseNameOf(c.path), c.name);
  }
}

// The output file of a run in every mode: the batch name, the picked file's name, today's
// date with "-f", the fixed name with "-n" (which beats "-f"), and DestDir joined as it stands.
TEST(SettleOutputBaseNameTest, NameInEveryMode) {
  struct Case {
    const char* name;
    bool singleFile;
    bool allFiles;
    const char* fixedName;  // "" for no "-n"
    const char* destDir;
    std::string path;
  };
  const Case cases[] = {
      {"batch", false, false, "", "out/", "out/05032006_1.txt"},
      {"picked file", true, false, "", "out/", "out/a.txt"},
      {"-f in a batch", false, true, "", "out/", "out/07042006.txt"},
      {"-f beats the picked name", true, true, "", "out/", "out/07042006.txt"},
      {"-n", false, false, "fixed", "out/", "out/fixed.txt"},
      {"-n beats -f", false, true, "fixed", "out/", "out/fixed.txt"},
      {"-n beats the picked name", true, false, "fixed", "out/", "out/fixed.txt"},
      {"DestDir without a separator", false, false, "", "out", "out05032006_1.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunState state;
    state.Counting.OutputBaseName = "05032006_1";  // what the batch load sets
    state.Counting.SingleFileBaseName = 'a';       // what the single file load sets
    state.Switches.SingleFileMode = c.singleFile;
    state.Switches.AllFilesMode = c.allFiles;
    state.Switches.FixedNameMode = *c.fixedName != 0;
    state.Switches.FixedName = c.fixedName;
    state.Settings.DestDir = c.destDir;
    state.Seams.Today = [] { return Date{2006, 4, 7}; };
    SettleOutputBaseName(state);
    EXPECT_EQ(OutputPath(state), c.path);
  }
}

}  // namespace
}  // namespace tarvik
