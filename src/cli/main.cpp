// tarvik-cli: the start-up run of the desktop program for schedulers and servers, always
// ending afterwards. See UsageText for the options and the exit status.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings.h"
#include "cli/cli_options.h"
#include "cli/console_ui.h"
#include "export/report.h"
#include "export/run_state.h"
#include "load/ledger.h"
#include "load/single_load.h"
#include "platform/files.h"
#include "platform/output_file.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

enum ExitCode : int {
  kExitOk = 0,
  kExitError = 1,
  kExitUsage = 2,
  kExitAttention = 3,
};

// Hands each run's figures to the report once the boxes shown so far are written, so that
// where messages and report meet (2>&1) a file's messages stand before its report line.
class ReportAfterMessages : public tarvik::ConversionObserver {
 public:
  ReportAfterMessages(tarvik::cli::ConsoleUi& ui, tarvik::ReportWriter& report)
      : ui_(ui), report_(report) {}
  void ConversionDone(const tarvik::ConversionStatistics& run) override {
    ui_.FlushMessages();
    report_.ConversionDone(run);
  }

 private:
  tarvik::cli::ConsoleUi& ui_;
  tarvik::ReportWriter& report_;
};

// Adds up the figures of every run for --summary, and hands each run on to `next` (the
// report), if any.
class Summary : public tarvik::ConversionObserver {
 public:
  explicit Summary(tarvik::ConversionObserver* next) : next_(next) {}
  void ConversionDone(const tarvik::ConversionStatistics& run) override {
    if (run.Skipped) {
      ++skipped_;
    } else if (!run.OutputPath.empty()) {
      ++files_;
      records_ += run.RecordsWalked;
      lines_ += run.LinesWritten;
      unknown_ += run.UnknownElementCount;
      mismatches_ += run.ChecksumMismatches;
      if (run.Error.empty()) outputs_.insert(run.OutputPath);
    }
    if (next_) next_->ConversionDone(run);
  }
  std::string Line(int days, bool errorFileWritten) const {
    auto n = [](int64_t value, const char* what) { return std::to_string(value) + " " + what; };
    return "tarvik-cli: summary: " + n(days, "days") + ", " + n(files_, "files") + ", " +
           n(records_, "records") + ", " + n(lines_, "lines written") + ", " +
           n(skipped_, "files skipped") + ", " + n(unknown_, "unknown identifiers") + ", " +
           n(mismatches_, "checksum mismatches") + ", " +
           n(static_cast<int64_t>(outputs_.size()), "output files") +
           (errorFileWritten ? "; a day without files written to error.txt" : "");
  }

 private:
  tarvik::ConversionObserver* next_;
  int64_t files_ = 0, records_ = 0, lines_ = 0, skipped_ = 0, unknown_ = 0, mismatches_ = 0;
  std::set<std::string> outputs_;
};

// Writes `text` to standard output; a write that fails (a full disk, a closed pipe) is an
// error the caller must hear of, not a help shown.
int PrintToStandardOutput(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written && !std::ferror(stdout)) return kExitOk;
  const int err = errno;
  std::fprintf(stderr, "tarvik-cli: standard output: %s\n", std::strerror(err ? err : EIO));
  return kExitError;
}

// A report whose last line was cut off (a run that met a full disk) gets a line end first, so
// that this run's first line is a line of its own.
tarvik::Status EndTornLastLine(const std::string& path, tarvik::OutputSink& sink) {
  if (sink.InitialSize() == 0) return tarvik::Status::Ok();
  std::FILE* in = tarvik::OpenFile(path, "rb");
  if (!in) return tarvik::Status::Ok();  // not readable: appended to as it stands
  const bool torn = std::fseek(in, -1, SEEK_END) == 0 && std::fgetc(in) != '\n';
  std::fclose(in);
  if (!torn) return tarvik::Status::Ok();
  size_t written = 0;
  return sink.Write("\n", 1, &written);
}

// The AMA folder and the destination are path prefixes ("/srv/ama/"): without their final
// "/", "/srv/ama" looks for /srv/ama*.ama in /srv and "-d /srv/out" writes /srv/out05012026_1.txt.
// That stands, as it is what they mean, but a prefix that names a folder is nearly always a
// slip, and the morning after it is too late to see it.
// `amaFolderUsed`: false for --file, which reads the file it names, not the AMA folder.
void NoteFolderPrefixes(const tarvik::SettingsInForce& settings, bool amaFolderUsed,
                        tarvik::cli::ConsoleUi& ui) {
  const std::pair<const char*, const std::string*> folders[] = {
      {"the AMA folder", amaFolderUsed ? &settings.AmaDir : nullptr},
      {"the destination folder", &settings.DestDir}};
  for (const auto& [what, folder] : folders) {
    if (!folder || folder->empty() || tarvik::IsPathSeparator(folder->back()) ||
        !tarvik::IsFolder(*folder)) {
      continue;
    }
#ifdef _WIN32
    const std::string separator = "\\";
#else
    const std::string separator = "/";
#endif
    ui.PrintLine("tarvik-cli: " + std::string(what) + " \"" + *folder +
                 "\" names a folder but does not end with \"" + separator +
                 "\": the names of the files begin with it, in the folder that holds it (end it "
                 "with \"" + separator + "\" for the folder itself)");
  }
}

// The status line is drawn on a terminal only, and not on one that knows no control
// sequences (TERM=dumb: an editor's shell, a serial console).
bool StatusLineWanted() {
  const char* term = std::getenv("TERM");
  return ::isatty(STDERR_FILENO) != 0 && !(term && std::string(term) == "dumb");
}

int Run(int argc, char** argv) {
  const std::vector<std::string> args = tarvik::ProgramArguments(argc, argv);
  tarvik::cli::CliOptions options;
  std::string usageError;
  if (!tarvik::cli::ParseCliOptions(args, &options, &usageError)) {
    std::fprintf(stderr, "tarvik-cli: %s\nTry \"tarvik-cli --help\".\n", usageError.c_str());
    return kExitUsage;
  }
  if (options.Help || options.Version) {
    return PrintToStandardOutput(options.Help ? tarvik::cli::UsageText()
                                              : "tarvik-cli (Tarvik) " TARVIK_VERSION_TEXT "\n");
  }

  tarvik::RunState state;
  tarvik::InitRunState(state, tarvik::ProgramFolder(argc > 0 ? argv[0] : nullptr));
  if (options.Settings) state.Settings.SettingsPath = *options.Settings;
  if (options.Jobs) state.Threads.Jobs = *options.Jobs;
  const tarvik::Date start =
      options.StartDate.value_or(tarvik::AddDays(tarvik::LocalToday(), -1));
  tarvik::cli::ConsoleUi ui(stderr, StatusLineWanted(), start, options.Days, options.File);

  // The report's file is opened before anything is converted, so a report that cannot be
  // written costs no run.
  std::unique_ptr<tarvik::ReportWriter> report;
  std::unique_ptr<ReportAfterMessages> reportObserver;
  if (options.Report) {
    std::unique_ptr<tarvik::OutputSink> sink;
    if (*options.Report == "-") {
      sink = tarvik::StandardOutputSink();
    } else {
      tarvik::Status opened = tarvik::FileSystemOutput().OpenForAppend(*options.Report, &sink);
      if (opened.ok()) opened = EndTornLastLine(*options.Report, *sink);
      if (!opened.ok()) {
        ui.PrintLine("tarvik-cli: " + opened.message());
        return kExitError;
      }
    }
    report = std::make_unique<tarvik::ReportWriter>(std::move(sink));
    reportObserver = std::make_unique<ReportAfterMessages>(ui, *report);
    state.Seams.Observer = reportObserver.get();
  }

  std::unique_ptr<Summary> summary;
  if (options.Summary) {
    summary = std::make_unique<Summary>(state.Seams.Observer);
    state.Seams.Observer = summary.get();
  }

  tarvik::SettingsGrid grid;
  if (!tarvik::LoadStartupSettings(state, &grid, ui)) {
    ui.Finish();
    return kExitError;
  }
  tarvik::ClearSwitches(state);
  tarvik::ParseCommandLine(options.Switches, state);
  NoteFolderPrefixes(state.Settings, !options.File, ui);
  state.Switches.LockWaitSeconds = options.WaitSeconds;
  state.Switches.OnceMode = options.Once || options.Force;
  state.Switches.ForceMode = options.Force;
  int days = options.File ? 0 : options.Days;
  tarvik::LoadResult result = options.File        ? tarvik::AmaLoadOne(state, ui)
                              : options.SinceLast ? tarvik::CatchUpRun(state, ui, state.Seams.Today(), &days)
                                                  : tarvik::StartupRun(state, ui).Load;
  if (summary) ui.PrintLine(summary->Line(days, result.ErrorFileWritten));
  ui.Finish();
  if (report) {
    state.Seams.Observer = nullptr;
    tarvik::Status written = report->Close();
    if (!written.ok()) {
      ui.PrintLine("tarvik-cli: the report: " + written.message());
      return kExitError;
    }
  }
  if (!result.Error.ok()) return kExitError;
  if (ui.BoxesShown() > 0 || result.ErrorFileWritten) return kExitAttention;
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  tarvik::IgnoreWriteSignals();
#ifdef _WIN32
  // Texts are UTF-8; the status line redraws itself with "\r" and the VT erase sequence.
  SetConsoleOutputCP(CP_UTF8);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(err, &mode)) {
    SetConsoleMode(err, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
#endif
  return Run(argc, argv);
}
