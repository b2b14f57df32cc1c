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

void InitRunState(RunState& state, const std::string& exeDir) {
  state.Settings.ExeDir = exeDir;
  state.Switches.AllFilesMode = false;
  // Conversions use every core this process may (TARVIK_JOBS, when a test sets it, stands).
  if (!std::getenv("TARVIK_JOBS")) state.Seams.Jobs = AvailableCores();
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
