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
    int wait = kDefaultWaitSeconds;
    bool once = false;
    bool force = false;
    bool sinceLast = false;
    bool summary = false;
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
       .args = {"--version", "-e"}, .version = true, .switches = {"-e"}},
      {.name = "-h", .args = {"-h"}, .help = true},
      {.name = "-H, letter case as for the switches", .args = {"-H"}, .help = true},
      {.name = "-?", .args = {"-x", "-?"}, .help = true, .switches = {"-x"}},
      {.name = "/?", .args = {"/?"}, .help = true},
      {.name = "--wait VALUE", .args = {"--wait", "1"}, .wait = 1},
      {.name = "--wait=0, no wait", .args = {"--wait=0"}, .wait = 0},
      {.name = "--wait, the most", .args = {"--wait", "86400"}, .wait = kMaxWaitSeconds},
      {.name = "--once --force", .args = {"--once", "--force"}, .once = true, .force = true},
      {.name = "--since-last --once --summary", .args = {"--since-last", "--once", "--summary"},
       .once = true, .sinceLast = true, .summary = true},
      {.name = "--since-last with -f as a value, not the switch",
       .args = {"--since-last", "-n", "-f"}, .switches = {"-n", "-f"}, .sinceLast = true},
      {.name = "a switch's value is taken whatever it looks like",
       .args = {"-s", "--ama/", "-n", "-h", "-d", "/?"},
       .switches = {"-s", "--ama/", "-n", "-h", "-d", "/?"}},
      {.name = "a value that is itself a switch is also read as one later",
       .args = {"-s", "-x", "-e"}, .switches = {"-s", "-x", "-e"}},
      {.name = "a switch that wants a value, last: none", .args = {"-e", "-n"},
       .switches = {"-e", "-n"}},
      {.name = "an empty value", .args = {"-n", "", "-x"}, .switches = {"-n", "", "-x"}},
      {.name = "-- ends the options: what follows are switches and values",
       .args = {"--days", "2", "--", "-s", "--odd/", "-x"}, .days = 2,
       .switches = {"-s", "--odd/", "-x"}},
      {.name = "after --, -h as a value", .args = {"--", "-n", "-h"},
       .switches = {"-n", "-h"}},
      {.name = "a bare -- alone", .args = {"--"}},
      {.name = "a value that looks like an option is the value", .args = {"--file", "--help"},
       .file = "--help"},
      {.name = "a value that is a switch is the value, not a switch",
       .args = {"--settings", "-x", "-e"}, .settings = "-x", .switches = {"-e"}},
      {.name = "the later of two values wins", .args = {"--days", "2", "--days=5"}, .days = 5},
      {.name = "switches pass through in their order, options taken out",
       .args = {"-s", "/ama/", "--days", "2", "-X", "--file=f.ama", "-E", "-d", "out/"},
       .days = 2, .file = "f.ama", .switches = {"-s", "/ama/", "-X", "-E", "-d", "out/"}},
      {.name = "every option at once",
       .args = {"--date=2006-03-05", "--days", "3", "--file", "a.ama", "--settings=s.ini",
                "--report", "r", "--help", "--version", "--wait=5", "--once", "--force",
                "--summary", "-x"},
       .date = Date{2006, 3, 5}, .days = 3, .file = "a.ama", .settings = "s.ini",
       .report = "r", .help = true, .version = true, .switches = {"-x"}, .wait = 5,
       .once = true, .force = true, .summary = true},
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
    EXPECT_EQ(options.WaitSeconds, c.wait);
    EXPECT_EQ(options.Once, c.once);
    EXPECT_EQ(options.Force, c.force);
    EXPECT_EQ(options.SinceLast, c.sinceLast);
    EXPECT_EQ(options.Summary, c.summary);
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
  const std::string badWait = "--wait wants a number of seconds from 0 to 86400, not ";
  const std::string sinceLast =
      "--since-last chooses the days itself: it goes with none of --date, --days, --file";
  auto Stray = [](const std::string& arg) {
    return "unexpected argument \"" + arg +
           "\" (the switches are -s FOLDER, -d FOLDER, -f, -n NAME, -e, -x)";
  };
  const Case cases[] = {
      {"unknown option", {"--dayz", "3"}, "unknown option --dayz"},
      {"unknown option with a value", {"--quiet=yes"}, "unknown option --quiet"},
      {"option names are case-sensitive", {"--DATE", "2006-03-05"}, "unknown option --DATE"},
      {"a word that is no switch", {"-x", "file.ama"}, Stray("file.ama")},
      {"a single-dash word", {"-date", "2006-03-05"}, Stray("-date")},
      {"a lone dash", {"-"}, Stray("-")},
      {"an empty argument", {"-e", ""}, Stray("")},
      {"a stray argument after --", {"--", "--days"}, Stray("--days")},
      {"-h after -- is no help", {"--", "-h"}, Stray("-h")},
      {"--wait missing its value", {"--wait"}, "option --wait needs a value"},
      {"--wait negative", {"--wait", "-1"}, badWait + "\"-1\""},
      {"--wait beyond a day", {"--wait=86401"}, badWait + "\"86401\""},
      {"--wait not a number", {"--wait", "10s"}, badWait + "\"10s\""},
      {"--once with a value", {"--once=yes"}, "option --once takes no value"},
      {"--since-last with --date", {"--since-last", "--date", "2006-03-05"}, sinceLast},
      {"--since-last with --days", {"--days=2", "--since-last"}, sinceLast},
      {"--since-last with --file", {"--since-last", "--file", "a.ama"}, sinceLast},
      // Each day caught up converted every file of the folder once more.
      {"--since-last with -f", {"-F", "--since-last"},
       "--since-last converts the files of each day: it does not go with -f"},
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
