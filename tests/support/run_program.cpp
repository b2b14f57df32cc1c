#include "support/run_program.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.h"
#else
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include "support/temp_dir.h"

namespace tarvik::testing {

#ifdef _WIN32
namespace {

// One argument of a command line, quoted as our programs split it (SplitCommandLine): in
// double quotes when it is empty or holds a blank, backslashes as they stand. An argument
// cannot hold a double quote.
std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t") == std::string::npos) return arg;
  return "\"" + arg + "\"";
}

// In one pass: erasing each CR in place took minutes for the 40 MB of messages of a
// badly damaged file.
std::string WithLfLineEnds(const std::string& text) {
  std::string lf;
  lf.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') lf += text[i];
  }
  return lf;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const ProgramOptions& options) {
  if (options.Terminal || options.FileSizeLimit != 0) {
    ProgramRun run;
    run.exitCode = kCannotRunSo;
    return run;
  }
  std::string commandLine;
  for (const std::string& a : args) commandLine += ' ' + QuoteArgument(a);
  return RunCommandLine(program, commandLine, options.Cwd);
}

ProgramRun RunCommandLine(const std::string& program, const std::string& arguments,
                          const std::filesystem::path& cwd) {
  TempDir capture;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  auto create = [&](const std::filesystem::path& path) {
    return ::CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out = create(capture.path() / "stdout");
  HANDLE err = create(capture.path() / "stderr");
  HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  const std::wstring programW = Utf8ToWide(program);
  std::wstring commandLine = Utf8ToWide(QuoteArgument(program) + arguments);
  const std::wstring folder = cwd.wstring();
  PROCESS_INFORMATION process{};
  ProgramRun run;
  if (::CreateProcessW(programW.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    run.exitCode = static_cast<int>(code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  run.out = WithLfLineEnds(ReadFileText(capture.path() / "stdout"));
  run.err = WithLfLineEnds(ReadFileText(capture.path() / "stderr"));
  return run;
}

#else
namespace {

// The write system calls that process `pid` made ("syscw" of /proc/PID/io), or -1.
int64_t WriteCalls(pid_t pid) {
  const std::string io = ReadFileText("/proc/" + std::to_string(pid) + "/io");
  const size_t at = io.find("syscw: ");
  return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

// The environment of a run in the C locale: the sanitizers' options pass, nothing else.
std::vector<std::string> CLocaleEnvironment() {
  std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0 || entry.rfind("UBSAN_", 0) == 0)
      env.push_back(entry);
  }
  return env;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const ProgramOptions& options) {
  ProgramRun run;
  TempDir capture;
  const std::string outPath = (capture.path() / "stdout").string();
  const std::string errPath = (capture.path() / "stderr").string();
  int master = -1, slave = -1;
  if (options.Terminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    run.exitCode = kCannotRunSo;
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (options.Terminal) {
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  if (!options.Cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.Cwd.c_str());

  std::vector<std::string> argvText = {program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  if (options.CLocale) envText = CLocaleEnvironment();
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // The child inherits the limit; this process ignores the signal while it holds the limit.
  rlimit normal{};
  ::getrlimit(RLIMIT_FSIZE, &normal);
  void (*oldHandler)(int) = SIG_DFL;
  if (options.FileSizeLimit != 0) {
    oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = normal;
    small.rlim_cur = static_cast<rlim_t>(options.FileSizeLimit);
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(),
                                  options.CLocale ? envp.data() : environ);
  if (options.FileSizeLimit != 0) {
    ::setrlimit(RLIMIT_FSIZE, &normal);
    ::signal(SIGXFSZ, oldHandler);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);

  if (options.Terminal) {
    ::close(slave);
    // Read until the program has closed the terminal (EIO), so it never blocks on a full one.
    char chunk[4096];
    ssize_t n;
    while (spawned == 0 && (n = ::read(master, chunk, sizeof chunk)) > 0)
      run.err.append(chunk, static_cast<size_t>(n));
    ::close(master);
  }
  if (spawned == 0) {
    // The write count is read while the ended program is not yet reaped: its /proc entry
    // goes with it.
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) == 0)
      run.writeCalls = WriteCalls(pid);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  run.out = ReadFileText(outPath);
  if (!options.Terminal) run.err = ReadFileText(errPath);
  return run;
}

#endif

}  // namespace tarvik::testing
