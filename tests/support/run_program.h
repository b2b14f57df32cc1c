// RunProgram: starts a built program (tarvik-cli, tarvik-gen) from a test and waits for it,
// on POSIX and on Windows alike.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testing {

struct ProgramRun {
  int exitCode = -1;  // -1 when it could not be started; 128 + signal when killed
  std::string out;    // standard output; on Windows its CR LF line ends read as LF
  std::string err;    // standard error, likewise
};

// Runs `program` with `args` (UTF-8) in the folder `cwd` (empty: this process's folder),
// with this process's environment and no standard input.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd = {});

#ifdef _WIN32
// Runs `program` with `arguments` as they stand on its command line (UTF-8, after the quoted
// program path), to try how the program splits a line a user typed.
ProgramRun RunCommandLine(const std::string& program, const std::string& arguments,
                          const std::filesystem::path& cwd = {});
#endif

}  // namespace tarvik::testing
