// Generated well-formed files against the generator's oracle: every field of every line must
// show the value the generator wrote, for every mix and many seeds.
#include <gtest/gtest.h>

#include <sstream>

#include "amagen/amagen.h"
#include "support/convert_bytes.h"
#include "support/output_text.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

std::vector<std::string> SplitFields(const std::string& line, char delimiter) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, delimiter)) fields.push_back(field);
  if (!line.empty() && line.back() == delimiter) fields.push_back("");
  return fields;
}

struct Setting {
  char Delimiter;
  const char* NullText;
};

// Any field in the wrong place, a presence test on the wrong element, a later element not
// winning over an earlier one, or a digit, date or checksum rule off by a case shows here as
// the field number and record that differ.
TEST(OracleTest, EveryFieldShowsTheGeneratedValue) {
  const Setting settings[] = {{';', "N"}, {'\t', ""}, {',', "NULL"}};
  for (amagen::MixKind mix :
       {amagen::MixKind::kRealistic, amagen::MixKind::kWorst, amagen::MixKind::kEvery}) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      amagen::Options o;
      o.Seed = seed;
      o.Mix = mix;
      o.Records = 25;
      // Bytes behind the last record too few for a head give no line and change no other.
      o.Damage = seed % 4 == 0 ? amagen::DamageKind::kShortTail : amagen::DamageKind::kNone;
      const amagen::File file = amagen::Generate(o);
      const Setting& s = settings[seed % 3];
      SCOPED_TRACE(std::string(amagen::MixName(mix)) + " seed " + std::to_string(seed) +
                   " damage " + std::string(amagen::DamageName(o.Damage)));

      testing::RecordingUi ui;
      testing::Converted got = testing::ConvertBytes(file.Bytes, s.Delimiter, s.NullText, ui);
      ASSERT_TRUE(got.Ok);
      EXPECT_TRUE(ui.Messages.empty());
      std::vector<std::string> lines = testing::SplitLines(got.Output);
      ASSERT_EQ(lines.size(), file.Records.size());
      EXPECT_EQ(got.Lines, static_cast<int64_t>(file.Records.size()));
      for (size_t r = 0; r < lines.size(); ++r) {
        std::vector<std::string> want = amagen::ExpectedFields(file.Records[r], s.NullText);
        std::vector<std::string> have = SplitFields(lines[r], s.Delimiter);
        ASSERT_EQ(have.size(), 51u) << "record " << r;
        for (size_t f = 0; f < 51; ++f) {
          ASSERT_EQ(have[f], want[f]) << "record " << r << " field " << f + 1;
        }
      }
      EXPECT_EQ(got.Output, amagen::ExpectedOutput(file, s.Delimiter, s.NullText));
    }
  }
}

}  // namespace
}  // namespace tarvik
