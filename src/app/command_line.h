// The command-line switches and the start-up run:
//   -s folder   AmaDir           -d folder   DestDir
//   -x          end after the start-up run
//   -f          every "*.ama" file of the folder, output named after today
//   -n name     fixed output name (lower-cased)
//   -e          a day without files goes to "error.txt" instead of a box
// Any argument at all starts the start-up run: yesterday's files (one day).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "load/load_result.h"

namespace tarvik {

struct RunState;
struct ThreadState;
class Ui;

// FormCreate's part of the run state: ExeDir := `exeDir` (with its final separator),
// AllFilesMode off, and Jobs := the cores this process may use (AvailableCores), unless
// TARVIK_JOBS sets the threads (ThreadsFromEnvironment).
void InitRunState(RunState& state, const std::string& exeDir);

// TARVIK_JOBS, the one place it is read: the test runs set it so that every conversion, also
// in the programs they start, runs on one thread ("1") or on several with small chunks
// ("3/2"). Sets Jobs and ChunkRecords from it (ParseJobs; a text it does not take changes
// nothing) and tells whether it is set. The front ends' start-up (InitRunState) and the tests'
// run state (tests/support) take it from here.
bool ThreadsFromEnvironment(ThreadState& threads);

// Reads TARVIK_JOBS's "N" or "N/R" (each 1 to 9999) into `*jobs` and `*chunkRecords`; false,
// changing nothing, for any other text.
bool ParseJobs(std::string_view text, int* jobs, int* chunkRecords);

// Clears ExitAfterRun, FixedName, FixedNameMode and ErrorFileMode, as the window does when
// it is shown, just before the arguments are read.
void ClearSwitches(RunState& state);

// Sets the switch state and the folder overrides from `args` (the arguments after the
// program's own path). Each position is read in turn, also one just taken as a value; a
// value is the next argument, taken only when there is one (so "-n" last does nothing); the
// later of two values wins; other arguments are ignored. Switches and the "-n" name are
// lower-cased (A to Z only); the "-s" and "-d" folders too where the file system ignores
// letter case, and as given where it tells case apart.
void ParseCommandLine(const std::vector<std::string>& args, RunState& state);

// What the command-line half of FormShow did.
struct StartupOutcome {
  bool Ran = false;         // there were arguments, so the start-up run took place
  LoadResult Load;          // the start-up run's batch load
  bool ShouldExit = false;  // "-x" was given and no error ended the run: end the program
};

// StartupRun: the batch load of the days that ui shows (yesterday and 1 at start), then the
// decision to end: with ExitAfterRun, unless an error ended the load.
StartupOutcome StartupRun(RunState& state, Ui& ui);

// The command-line half of FormShow: ClearSwitches; with no arguments nothing else; else
// ParseCommandLine and StartupRun. The front end ends the program when ShouldExit is set.
// REQUIRES: LoadStartupSettings succeeded (otherwise the command line is not processed).
StartupOutcome RunCommandLine(const std::vector<std::string>& args, RunState& state, Ui& ui);

}  // namespace tarvik
