// The options of tarvik-cli that the desktop program does not have (--date, --days, --file,
// --settings, --report, --jobs, --wait, --once, --force, --since-last, --summary, --help, --version),
// taken out of the arguments before the switches of the command line (-s, -d, -x, -f, -n, -e)
// are read from what is left.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/calendar.h"

namespace tarvik::cli {

// The largest --days: the days spinner's count is a 16-bit number.
inline constexpr int kMaxDays = 32767;
// The largest --jobs.
inline constexpr int kMaxJobs = 256;
// --wait: how long a run waits by default for a file that another run holds, and the most.
inline constexpr int kDefaultWaitSeconds = 600;
inline constexpr int kMaxWaitSeconds = 86400;

struct CliOptions {
  std::optional<Date> StartDate;        // --date
  int Days = 1;                         // --days
  std::optional<std::string> File;      // --file
  std::optional<std::string> Settings;  // --settings
  std::optional<std::string> Report;    // --report: a file, or "-" for standard output
  std::optional<int> Jobs;                // --jobs
  int WaitSeconds = kDefaultWaitSeconds;  // --wait
  bool Once = false;                      // --once
  bool Force = false;                     // --force
  bool SinceLast = false;                 // --since-last
  bool Summary = false;                   // --summary
  bool Help = false;                      // --help, -h, -?, /?
  bool Version = false;
  // The switches of the command line and their values, in order, for ParseCommandLine.
  std::vector<std::string> Switches;
};

// Reads `args` (without the program's path). The switches -s, -d, -n (each with the argument
// after it as its value, whatever it looks like), -x, -f and -e, in any letter case, go to
// Switches; -h, -?, /? ask for the help; "--" ends the "--" options (every later argument is a
// switch or a value). False on a usage error, with its text in `*error`: an unknown option,
// an option's value that is missing or malformed, any other argument, or --since-last
// together with --date, --days or --file.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options,
                     std::string* error);

// The text of --help.
std::string UsageText();

}  // namespace tarvik::cli
