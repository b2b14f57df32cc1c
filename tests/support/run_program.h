// RunProgram: starts a built program (tarvik-cli, tarvik-gen) from a test and waits for it,
// on POSIX and on Windows alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testing {

// The exit code of a run whose options ask for what this system cannot give (a
// pseudo-terminal that cannot be had, a file-size limit on Windows): the test is skipped.
constexpr int kCannotRunSo = -2;

struct ProgramRun {
  int exitCode = -1;  // -1 when it could not be started; 128 + signal when killed
  std::string out;    // standard output; on Windows its CR LF line ends read as LF
  std::string err;    // standard error, likewise
  // The write system calls of the run, to every file, as Linux counts them (-1 elsewhere).
  int64_t writeCalls = -1;
};

struct ProgramOptions {
  std::filesystem::path Cwd;  // the folder it runs in; empty: this process's
  // POSIX: an environment of LC_ALL=C, PATH=/usr/bin:/bin and the sanitizers' options
  // instead of this process's, so that its texts and dates are those the tests expect. (On
  // Windows the language does not come from the environment: it gets this process's.)
  bool CLocale = false;
  // POSIX: its standard error is a pseudo-terminal, whose output comes back in `err`.
  bool Terminal = false;
  // POSIX: it runs under this process file-size limit in bytes (ulimit -f), with the system's
  // default action for the signal that such a limit raises; 0 for none.
  uint64_t FileSizeLimit = 0;
};

// Runs `program` with `args` (UTF-8), with no standard input.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const ProgramOptions& options = {});

#ifdef _WIN32
// Runs `program` with `arguments` as they stand on its command line (UTF-8, after the quoted
// program path), to try how the program splits a line a user typed.
ProgramRun RunCommandLine(const std::string& program, const std::string& arguments,
                          const std::filesystem::path& cwd = {});
#endif

}  // namespace tarvik::testing
