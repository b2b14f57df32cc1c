#include "app/command_line.h"

#include <cstdlib>

#include "export/run_state.h"
#include "load/batch_load.h"
#include "platform/cores.h"
#include "platform/files.h"

namespace tarvik {
namespace {

// Lower case for the letters A to Z only; every other byte stays.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A folder given on the command line: lower-cased as the switches are only where that
// names the same folder.
std::string FolderArgument(const std::string& value) {
  return kPathsIgnoreCase ? LowerAscii(value) : value;
}

}  // namespace

bool ParseJobs(std::string_view text, int* jobs, int* chunkRecords) {
  auto number = [](std::string_view digits, int* value) {
    if (digits.empty() || digits.size() > 4) return false;
    int n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n < 1) return false;
    *value = n;
    return true;
  };
  const size_t slash = text.find('/');
  int n = 0;
  int r = 0;
  if (!number(text.substr(0, slash), &n)) return false;
  if (slash != std::string_view::npos && !number(text.substr(slash + 1), &r)) return false;
  *jobs = n;
  if (slash != std::string_view::npos) *chunkRecords = r;
  return true;
}

bool ThreadsFromEnvironment(ThreadState& threads) {
  const char* jobs = std::getenv("TARVIK_JOBS");
  if (!jobs) return false;
  ParseJobs(jobs, &threads.Jobs, &threads.ChunkRecords);
  return true;
}

void InitRunState(RunState& state, const std::string& exeDir) {
  state.Settings.ExeDir = exeDir;
  state.Switches.AllFilesMode = false;
  // Conversions use every core this process may, unless a test says otherwise.
  if (!ThreadsFromEnvironment(state.Threads)) state.Threads.Jobs = AvailableCores();
}

void ClearSwitches(RunState& state) {
  state.Switches.ExitAfterRun = false;
  state.Switches.FixedName.clear();
  state.Switches.FixedNameMode = false;
  state.Switches.ErrorFileMode = false;
}

void ParseCommandLine(const std::vector<std::string>& args, RunState& state) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string a = LowerAscii(args[i]);
    const bool hasValue = i + 1 < args.size() && !args[i + 1].empty();
    const std::string value = hasValue ? args[i + 1] : std::string();
    if (a == "-s") {
      if (hasValue) state.Settings.AmaDir = FolderArgument(value);
    } else if (a == "-d") {
      if (hasValue) state.Settings.DestDir = FolderArgument(value);
    } else if (a == "-x") {
      state.Switches.ExitAfterRun = true;
    } else if (a == "-f") {
      state.Switches.AllFilesMode = true;
    } else if (a == "-n") {
      if (hasValue) {
        state.Switches.FixedName = LowerAscii(value);
        state.Switches.FixedNameMode = true;
      }
    } else if (a == "-e") {
      state.Switches.ErrorFileMode = true;
    }
  }
}

StartupOutcome StartupRun(RunState& state, Ui& ui) {
  StartupOutcome outcome;
  outcome.Ran = true;
  outcome.Load = AmaLoadAll(state, ui);
  outcome.ShouldExit = state.Switches.ExitAfterRun && outcome.Load.Error.ok();
  return outcome;
}

StartupOutcome RunCommandLine(const std::vector<std::string>& args, RunState& state, Ui& ui) {
  ClearSwitches(state);
  if (args.empty()) return StartupOutcome{};
  ParseCommandLine(args, state);
  return StartupRun(state, ui);
}

}  // namespace tarvik
