// Fuzz target: ParseCommandLine, and the console program's own options before it.
//
// Input: the arguments, separated by zero bytes. Checks, for every input: each switch took
// effect exactly when it occurs, a value is the argument after its switch (the last one wins,
// none when the switch is last or its value empty), switches and the fixed name are
// lower-cased, and nothing else is touched. With the console program's options: an accepted
// --date is a date of the calendar, --days and --wait stay in their ranges, --since-last
// comes without days of its own, and the switches reach ParseCommandLine in their order.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "cli/cli_options.h"
#include "export/run_state.h"
#include "fuzz_ui.h"
#include "platform/files.h"
#include "support/test_run_state.h"

namespace tarvik::fuzzing {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return text;
}

// The value of the last `name` switch that has one, looked for from the end.
std::optional<std::string> LastValue(const std::vector<std::string>& args, const char* name) {
  for (size_t i = args.size(); i-- > 0;) {
    if (Lower(args[i]) == name && i + 1 < args.size() && !args[i + 1].empty()) return args[i + 1];
  }
  return std::nullopt;
}

bool Occurs(const std::vector<std::string>& args, const char* name) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return Lower(a) == name; });
}

}  // namespace
}  // namespace tarvik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  using namespace tarvik;
  using namespace tarvik::fuzzing;
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (input[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(input[i]);
    }
  }
  if (size == 0) args.clear();

  testing::TestRunState state;
  state.Settings = {.AmaDir = "/settings/ama/", .DestDir = "/settings/out/", .Delimiter = ';'};
  ParseCommandLine(args, state);
  TARVIK_FUZZ_CHECK(state.Switches.ExitAfterRun == Occurs(args, "-x"));
  TARVIK_FUZZ_CHECK(state.Switches.AllFilesMode == Occurs(args, "-f"));
  TARVIK_FUZZ_CHECK(state.Switches.ErrorFileMode == Occurs(args, "-e"));
  const auto name = LastValue(args, "-n");
  TARVIK_FUZZ_CHECK(state.Switches.FixedNameMode == name.has_value());
  TARVIK_FUZZ_CHECK(state.Switches.FixedName == (name ? Lower(*name) : std::string()));
  // Folders keep their letters where the file system tells case apart.
  auto folder = [](const std::optional<std::string>& v, const char* otherwise) {
    return v ? (kPathsIgnoreCase ? Lower(*v) : *v) : std::string(otherwise);
  };
  TARVIK_FUZZ_CHECK(state.Settings.AmaDir == folder(LastValue(args, "-s"), "/settings/ama/"));
  TARVIK_FUZZ_CHECK(state.Settings.DestDir == folder(LastValue(args, "-d"), "/settings/out/"));
  TARVIK_FUZZ_CHECK(state.Settings.Delimiter == ';' && state.Settings.NullText.empty() &&
                    !state.Switches.SingleFileMode);

  cli::CliOptions options;
  std::string error;
  if (cli::ParseCliOptions(args, &options, &error)) {
    TARVIK_FUZZ_CHECK(options.Days >= 1 && options.Days <= cli::kMaxDays);
    if (options.StartDate) {
      const Date d = *options.StartDate;
      TARVIK_FUZZ_CHECK(d.Month >= 1 && d.Month <= 12 && d.Day >= 1 && d.Day <= 31);
      // A date of the calendar: the day after it is in the same month or on the first.
      const Date next = AddDays(d, 1);
      TARVIK_FUZZ_CHECK(next > d && (next.Day == d.Day + 1 || next.Day == 1));
    }
    TARVIK_FUZZ_CHECK(options.WaitSeconds >= 0 && options.WaitSeconds <= cli::kMaxWaitSeconds);
    TARVIK_FUZZ_CHECK(!(options.SinceLast && (options.StartDate || options.File)));
    // The options and their values are taken out, so the switches (with their values, which
    // may look like anything, "--x" too) are a subsequence of the arguments, in their order,
    // and the first of them is a switch.
    size_t at = 0;
    for (const std::string& a : args)
      if (at < options.Switches.size() && options.Switches[at] == a) ++at;
    TARVIK_FUZZ_CHECK(at == options.Switches.size());
    if (!options.Switches.empty()) {
      const std::string first = Lower(options.Switches[0]);
      TARVIK_FUZZ_CHECK(first.size() == 2 && first[0] == '-' &&
                        std::string("sdnxfe").find(first[1]) != std::string::npos);
    }
  } else {
    TARVIK_FUZZ_CHECK(!error.empty());
  }
  return 0;
}
