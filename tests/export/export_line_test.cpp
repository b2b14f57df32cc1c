#include "export/export_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "export/run_state.h"
#include "platform/output_file.h"
#include "support/output_text.h"
#include "support/recording_ui.h"
#include "support/test_run_state.h"

namespace tarvik {
namespace {

class ExportLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearBlankRecord(state.Decoding);
    ResetCallRecord(state.Decoding);
    state.Counting.LineCounter = 1;
    state.Settings.Delimiter = ';';
    state.Settings.NullText.assign(1, 'N');  // = "N" makes GCC 12 warn falsely of overlap
  }

  // Writes the line of CallRecord to a fresh in-memory file and returns the file's text.
  std::string WriteLine() {
    std::unique_ptr<OutputSink> sink;
    EXPECT_TRUE(files.OpenForAppend("out.txt", &sink).ok());
    OutputWriter out(std::move(sink));
    ok = WriteExportLine(state, out, {state.Settings.Delimiter, state.Settings.NullText}, ui);
    EXPECT_TRUE(out.Close().ok());
    std::string text = files.Files["out.txt"];
    files.Files.clear();
    return text;
  }

  testing::TestRunState state;
  MemoryOutput files;
  testing::RecordingUi ui;
  bool ok = false;
};

// Every field from its own source, in the fixed order: each value is distinct (and the 0/1
// fields form an uneven pattern), so any two fields swapped or shifted show.
TEST_F(ExportLineTest, FieldOrder) {
  DecodedRecord& r = state.Decoding.CallRecord;
  RecordHeader& h = r.Header;
  h.RecordIndex = 4294967295u;
  h.CallId = 7;
  h.CallingNumber.Assign("0312");
  const uint8_t flags11[8] = {1, 0, 1, 0, 1, 1, 0, 1};
  const uint8_t flags12[8] = {0, 1, 1, 0, 0, 1, 1, 1};
  std::copy(flags11, flags11 + 8, h.Flags11);
  std::copy(flags12, flags12 + 8, h.Flags12);
  h.Flags13[0] = h.Flags13[1] = 1;  // not written
  h.Nibble14 = 15;
  h.AreaCodeLength = 3;  // not written
  h.NumberLength = 1;
  r.CalledNumber = {100, 4, {}};
  r.CalledNumber.Digits.Assign("555#");
  r.Number101 = {101, 1, 2, {}};
  r.Number101.Digits.Assign("*7");
  r.StartTime.Id = 102;
  r.StartTime.DateText.Assign("2005-03-07");
  r.StartTime.TimeText.Assign("09:00:05.500");
  r.StartTime.Flag = 1;
  r.EndTime.Id = 103;
  r.EndTime.DateText.Assign("2005-03-08");
  r.EndTime.TimeText.Assign("10:00:00.0");
  r.EndTime.Flag = 0;
  r.Element104 = {104, 16777215};
  r.Element105 = {105, 42, 43};
  r.Element106 = {106, 44};
  r.Element107 = {107, 45};
  r.Element108 = {108, 46, 47};
  r.Number109 = {109, 4, {}};
  r.Number109.Digits.Assign("4040");
  r.Element110 = {110, 48};
  r.Element111 = {111, 49};
  r.FailureCause = {112, 5, {}};
  r.Element113 = {113, 1001, 1003, 105, 1006, 108};
  r.Element114 = {114, 2001, 2003, 205, 2006, 208};
  r.CallDuration = {115, 300};
  r.Checksum = {116, 9, 0x1234, '1'};
  r.Element121 = {121, 65535};

  const std::vector<std::string> fields = {
      "4294967295",    // 1 record index
      "7",             // 2 call id
      "0312",          // 3 calling number
      "555#",          // 4 called number
      "2005-03-07",    // 5 start date
      "09:00:05.500",  // 6 start time
      "1",             // 7 start flag
      "2005-03-08",    // 8 end date
      "10:00:00.0",    // 9 end time
      "300",           // 10 duration
      "15",            // 11 nibble 14
      "1",             // 12 flags 12 bit 1
      "5",             // 13 failure cause
      "4040",          // 14 number 109
      "1001", "1003",  // 15, 16 element 113 words
      "2001", "2003",  // 17, 18 element 114 words
      "105", "1006", "108",  // 19-21 element 113
      "205", "2006", "208",  // 22-24 element 114
      "1", "0", "1", "0", "1", "1", "0", "1",  // 25-32 flags 11
      "0",                                     // 33 flags 12 bit 0
      "1", "0", "0", "1",                      // 34-37 flags 12 bits 2-5
      "1",         // 38 flag 101
      "*7",        // 39 number 101
      "0",         // 40 end flag
      "16777215",  // 41 element 104
      "42", "43", "44", "45", "46", "47", "48", "49",  // 42-49
      "1",         // 50 checksum status
      "65535",     // 51 element 121
  };
  EXPECT_EQ(WriteLine(), testing::JoinLine(fields, ';'));
  EXPECT_TRUE(ok);
  EXPECT_EQ(state.Counting.LineCounter, 2);
  EXPECT_TRUE(ui.Messages.empty());
}

// The presence tests of elements 100, 103, 113 and 114 and the flag 11 bit 3 rule, on a record
// of a head only (index 1, call id 2) with one change each. The absent value of every other
// field is its blank, never NullText.
TEST_F(ExportLineTest, AbsentElementsAndCauseFlag) {
  struct Case {
    const char* name;
    std::function<void(DecodedRecord&)> change;
    std::vector<std::pair<int, std::string>> fields;  // field number, text where it differs
  };
  const Case cases[] = {
      {"head only", [](DecodedRecord&) {}, {}},
      {"100 present with no digits",
       [](DecodedRecord& r) { r.CalledNumber.Id = 100; }, {{4, ""}}},
      {"113 present with both words 0",
       [](DecodedRecord& r) { r.Element113.Id = 113; }, {{15, "0"}, {16, "0"}}},
      {"114 present, 113 absent",
       [](DecodedRecord& r) { r.Element114 = {114, 1, 2, 3, 4, 5}; },
       {{17, "1"}, {18, "2"}, {22, "3"}, {23, "4"}, {24, "5"}}},
      {"103 present",
       [](DecodedRecord& r) {
         r.EndTime.Id = 103;
         r.EndTime.DateText.Assign("2005-03-07");
         r.EndTime.TimeText.Assign("09:00:05.0");
         r.EndTime.Flag = 1;
       },
       {{8, "2005-03-07"}, {9, "09:00:05.0"}, {40, "1"}}},
      {"102 present", [](DecodedRecord& r) {
         r.StartTime.Id = 102;
         r.StartTime.DateText.Assign("2005-03-07");
         r.StartTime.TimeText.Assign("09:00:05.0");
         r.StartTime.Flag = 1;
       },
       {{5, "2005-03-07"}, {6, "09:00:05.0"}, {7, "1"}}},
      {"a slot whose Id is not its kind counts as absent",
       [](DecodedRecord& r) {
         r.CalledNumber.Id = 101;
         r.CalledNumber.Digits.Assign("12");
       },
       {}},
      {"flag 11 bit 3 with cause 3",
       [](DecodedRecord& r) {
         r.Header.Flags11[3] = 1;
         r.FailureCause = {112, 3, {}};
       },
       {{13, "16"}, {28, "1"}}},
      {"flag 11 bit 3 without 112", [](DecodedRecord& r) { r.Header.Flags11[3] = 1; },
       {{13, "16"}, {28, "1"}}},
      {"cause 3 without the flag", [](DecodedRecord& r) { r.FailureCause = {112, 3, {}}; },
       {{13, "3"}}},
      {"checksum mismatch", [](DecodedRecord& r) { r.Checksum = {116, 0, 0, '1'}; },
       {{50, "1"}}},
      // Flags 25-37 are written four at a time: bits 1, 6 and 7 of byte 12 must stay out of
      // fields 33-37, and the last flag (bit 5) must land in field 37.
      {"flags 12 bits 1, 5, 6 and 7",
       [](DecodedRecord& r) {
         r.Header.Flags12[1] = r.Header.Flags12[5] = 1;
         r.Header.Flags12[6] = r.Header.Flags12[7] = 1;
       },
       {{12, "1"}, {37, "1"}}},
      // A flag that is neither 0 nor 1 (a record not made by the head's decoder) is still
      // its decimal number, not a character of a spread pattern.
      {"flags outside 0 and 1",
       [](DecodedRecord& r) {
         r.Header.Flags11[0] = 1;
         r.Header.Flags11[7] = 12;
         r.Header.Flags12[2] = 255;
       },
       {{25, "1"}, {32, "12"}, {34, "255"}}},
  };
  const std::vector<std::string> blank = testing::BlankLineFields(1, 2, "N");
  EXPECT_EQ(std::count(blank.begin(), blank.end(), "0"), 37);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCallRecord(state.Decoding);
    state.Decoding.CallRecord.Header.RecordIndex = 1;
    state.Decoding.CallRecord.Header.CallId = 2;
    c.change(state.Decoding.CallRecord);
    std::vector<std::string> expected = blank;
    for (const auto& [field, text] : c.fields) expected[field - 1] = text;
    EXPECT_EQ(WriteLine(), testing::JoinLine(expected, ';'));
  }
}

// The line's one change to the record: flag 11 bit 3 makes the cause index 16.
TEST_F(ExportLineTest, CauseFlagSetsTheIndex) {
  state.Decoding.CallRecord.Header.Flags11[3] = 1;
  state.Decoding.CallRecord.FailureCause = {112, 3, {}};
  state.Decoding.CallRecord.FailureCause.CauseText.Assign("kept");
  WriteLine();
  EXPECT_EQ(state.Decoding.CallRecord.FailureCause.CauseIndex, 16);
  EXPECT_EQ(state.Decoding.CallRecord.FailureCause.CauseText.View(), "kept");
}

// Delimiter and NullText are written byte for byte: TAB, an empty NullText (delimiters side
// by side) and a NullText holding the delimiter itself, which nothing escapes.
TEST_F(ExportLineTest, DelimiterAndNullTextAsTheyStand) {
  struct Case {
    const char* name;
    char delimiter;
    std::string nullText;
    std::string expected;
  };
  const Case cases[] = {
      {"TAB", '\t', "N",
       "0\t0\t\tN\t\t\t0\tN\tN\t0\t0\t0\t0\t\tN\tN\tN\tN\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0"
       "\t0\t0\t0\t0\t0\t0\t0\t\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"},
      {"empty NullText", ',', "",
       "0,0,,,,,0,,,0,0,0,0,,,,,,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0,0,0,"
       "0,0\r\n"},
      {"NullText with the delimiter", ';', "a;b",
       "0;0;;a;b;;;0;a;b;a;b;0;0;0;0;;a;b;a;b;a;b;a;b;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;;"
       "0;0;0;0;0;0;0;0;0;0;0;0\r\n"},
      {"CP1251 NullText", ';', "\xED\xE5\xF2",  // "нет"
       "0;0;;\xED\xE5\xF2;;;0;\xED\xE5\xF2;\xED\xE5\xF2;0;0;0;0;;\xED\xE5\xF2;\xED\xE5\xF2;"
       "\xED\xE5\xF2;\xED\xE5\xF2;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;;0;0;0;0;0;0;0;0;0;0;"
       "0;0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.Settings.Delimiter = c.delimiter;
    state.Settings.NullText = c.nullText;
    const std::string line = WriteLine();
    EXPECT_EQ(line, c.expected);
    if (c.delimiter == '\t') {
      EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 50);
    }
  }
}

// NullText is copied by moves of fixed size chosen by its length: every length from 1 to 40
// (each move's seam, 3/4, 7/8, 16/17) must come out whole, each character in its place.
TEST_F(ExportLineTest, NullTextOfEveryLength) {
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    std::string nullText;
    for (int i = 0; i < n; ++i) nullText += static_cast<char>('A' + i % 26);
    state.Settings.NullText = nullText;
    const std::vector<std::string> expected = testing::BlankLineFields(0, 0, nullText);
    EXPECT_EQ(WriteLine(), testing::JoinLine(expected, ';'));
  }
}

// Each successful line counts once in LineCounter, over the lines of a load.
TEST_F(ExportLineTest, CountsEveryLine) {
  std::unique_ptr<OutputSink> sink;
  ASSERT_TRUE(files.OpenForAppend("out.txt", &sink).ok());
  OutputWriter out(std::move(sink));
  state.Counting.LineCounter = 41;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(WriteExportLine(state, out, {state.Settings.Delimiter, state.Settings.NullText},
                                ui));
  }
  EXPECT_TRUE(out.Close().ok());
  EXPECT_EQ(state.Counting.LineCounter, 44);
  const std::string& text = files.Files["out.txt"];
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

}  // namespace
}  // namespace tarvik
