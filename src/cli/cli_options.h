// The options of tarvik-cli that the desktop program does not have (--date, --days, --file,
// --settings, --report, --help, --version), taken out of the arguments before the switches of the
// command line (-s, -d, -x, -f, -n, -e) are read from what is left.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/calendar.h"

namespace tarvik::cli {

struct CliOptions {
  std::optional<Date> StartDate;        // --date
  int Days = 1;                         // --days
  std::optional<std::string> File;      // --file
  std::optional<std::string> Settings;  // --settings
  std::optional<std::string> Report;    // --report: a file, or "-" for standard output
  bool Help = false;
  bool Version = false;
  // Every argument that is no "--" option, in order, for ParseCommandLine.
  std::vector<std::string> Switches;
};

// The largest --days: the days spinner's count is a 16-bit number.
inline constexpr int kMaxDays = 32767;

// Reads `args` (without the program's path). False on a usage error, with its text in
// `*error`.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options,
                     std::string* error);

// The text of --help.
std::string UsageText();

}  // namespace tarvik::cli
