#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvik::cli {
namespace {

TEST(ParseCliOptionsTest, AcceptedArguments) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<Date> date = std::nullopt;
    int days = 1;
    std::optional<std::string> file = std::nullopt;
    std::optional<std::string> settings = std::nullopt;
    std::optional<std::string> report = std::nullopt;
    bool help = false;
    bool version = false;
    std::vector<std::string> switches = {};
  };
  const Case cases[] = {
      {.name = "no arguments", .args = {}},
      {.name = "--date VALUE", .args = {"--date", "2006-03-05"}, .date = Date{2006, 3, 5}},
      {.name = "--date=VALUE, a leap day", .args = {"--date=2024-02-29"},
       .date = Date{2024, 2, 29}},
      {.name = "--date, the last day of a year", .args = {"--date", "1999-12-31"},
       .date = Date{1999, 12, 31}},
      {.name = "--days VALUE", .args = {"--days", "7"}, .days = 7},
      {.name = "--days=1, the fewest", .args = {"--days=1"}, .days = 1},
      {.name = "--days, the most", .args = {"--days", "32767"}, .days = kMaxDays},
      {.name = "--file VALUE", .args = {"--file", "/srv/ama/a.ama"}, .file = "/srv/ama/a.ama"},
      {.name = "--file=VALUE split at the first =", .args = {"--file=a=b.ama"},
       .file = "a=b.ama"},
      {.name = "--settings VALUE", .args = {"--settings", "s.ini"}, .settings = "s.ini"},
      {.name = "--settings=VALUE", .args = {"--settings=/etc/s.ini"}, .settings = "/etc/s.ini"},
      {.name = "--report VALUE, standard output", .args = {"--report", "-"}, .report = "-"},
      {.name = "--report=VALUE", .args = {"--report=r.jsonl"}, .report = "r.jsonl"},
      {.name = "--help", .args = {"--help"}, .help = true},
      {.name = "--version", .args = {"--version"}, .version = true},
      {.name = "--help takes no value: the next argument is a switch",
       .args = {"--help", "-x"}, .help = true, .switches = {"-x"}},
      {.name = "--version takes no value: the next argument is a switch",
       .args = {"--version", "2006-03-05"}, .version = true, .switches = {"2006-03-05"}},
      {.name = "a value that looks like an option is the value", .args = {"--file", "--help"},
       .file = "--help"},
      {.name = "a value that is a switch is the value, not a switch",
       .args = {"--settings", "-x", "-e"}, .settings = "-x", .switches = {"-e"}},
      {.name = "the later of two values wins", .args = {"--days", "2", "--days=5"}, .days = 5},
      {.name = "switches pass through in their order, options taken out",
       .args = {"-s", "/ama/", "--days", "2", "-X", "file.ama", "-", "--file=f.ama", "-e", ""},
       .days = 2, .file = "f.ama", .switches = {"-s", "/ama/", "-X", "file.ama", "-", "-e", ""}},
      {.name = "single-dash words are switches, not options",
       .args = {"-date", "2006-03-05", "-help"},
       .switches = {"-date", "2006-03-05", "-help"}},
      {.name = "every option at once",
       .args = {"--date=2006-03-05", "--days", "3", "--file", "a.ama", "--settings=s.ini",
                "--report", "r", "--help", "--version", "-x"},
       .date = Date{2006, 3, 5}, .days = 3, .file = "a.ama", .settings = "s.ini",
       .report = "r", .help = true, .version = true, .switches = {"-x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliOptions options;
    std::string error;
    ASSERT_TRUE(ParseCliOptions(c.args, &options, &error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(options.StartDate, c.date);
    EXPECT_EQ(options.Days, c.days);
    EXPECT_EQ(options.File, c.file);
    EXPECT_EQ(options.Settings, c.settings);
    EXPECT_EQ(options.Report, c.report);
    EXPECT_EQ(options.Help, c.help);
    EXPECT_EQ(options.Version, c.version);
    EXPECT_EQ(options.Switches, c.switches);
  }
}

TEST(ParseCliOptionsTest, UsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;
  };
  const std::string badDate = "--date wants a date as YYYY-MM-DD, not ";
  const std::string badDays = "--days wants a whole number from 1 to 32767, not ";
  const Case cases[] = {
      {"unknown option", {"--dayz", "3"}, "unknown option --dayz"},
      {"unknown option with a value", {"--quiet=yes"}, "unknown option --quiet"},
      {"option names are case-sensitive", {"--DATE", "2006-03-05"}, "unknown option --DATE"},
      {"a bare --", {"--"}, "unknown option --"},
      {"an unknown option after good ones", {"--days", "2", "-x", "--bogus"},
       "unknown option --bogus"},
      {"--date missing its value", {"--date"}, "option --date needs a value"},
      {"--days missing its value", {"-x", "--days"}, "option --days needs a value"},
      {"--file missing its value", {"--file"}, "option --file needs a value"},
      {"--settings missing its value", {"--settings"}, "option --settings needs a value"},
      {"--report missing its value", {"--report"}, "option --report needs a value"},
      {"--date empty", {"--date="}, badDate + "\"\""},
      {"--days empty", {"--days", ""}, badDays + "\"\""},
      {"--file empty", {"--file="}, "option --file needs a value"},
      {"--settings empty", {"--settings", ""}, "option --settings needs a value"},
      {"--report empty", {"--report="}, "option --report needs a value"},
      {"--date not in the calendar", {"--date", "2006-02-29"}, badDate + "\"2006-02-29\""},
      {"--date month 13", {"--date=2006-13-01"}, badDate + "\"2006-13-01\""},
      {"--date month 0", {"--date=2006-00-10"}, badDate + "\"2006-00-10\""},
      {"--date day 0", {"--date=2006-03-00"}, badDate + "\"2006-03-00\""},
      {"--date April 31", {"--date=2006-04-31"}, badDate + "\"2006-04-31\""},
      {"--date without its zeros", {"--date", "2006-3-5"}, badDate + "\"2006-3-5\""},
      {"--date without dashes", {"--date=20060305"}, badDate + "\"20060305\""},
      {"--date with more after it", {"--date", "2006-03-05x"}, badDate + "\"2006-03-05x\""},
      {"--date with a space before it", {"--date", " 2006-03-05"}, badDate + "\" 2006-03-05\""},
      {"--days 0", {"--days", "0"}, badDays + "\"0\""},
      {"--days one more than the most", {"--days=32768"}, badDays + "\"32768\""},
      {"--days negative", {"--days", "-1"}, badDays + "\"-1\""},
      {"--days with a plus sign", {"--days", "+3"}, badDays + "\"+3\""},
      {"--days with more after it", {"--days", "2x"}, badDays + "\"2x\""},
      {"--days beyond an int", {"--days", "99999999999"}, badDays + "\"99999999999\""},
      {"--help with a value", {"--help=yes"}, "option --help takes no value"},
      {"--help with an empty value", {"--help="}, "option --help takes no value"},
      {"--version with a value", {"--version=1"}, "option --version takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliOptions options;
    std::string error;
    EXPECT_FALSE(ParseCliOptions(c.args, &options, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace tarvik::cli
