#include "support/convert_bytes.h"

#include <map>
#include <memory>

#include "export/convert.h"
#include "export/parallel_convert.h"
#include "export/report.h"
#include "export/run_state.h"
#include "export/statistics.h"
#include "platform/output_file.h"
#include "platform/ui.h"
#include "support/ama_buffer.h"
#include "support/recording_ui.h"
#include "support/test_run_state.h"

namespace tarvik::testing {

Converted ConvertBytes(const std::vector<uint8_t>& bytes, char delimiter, std::string_view nullText,
                       Ui& ui, const std::function<void(RunState&)>& prepare) {
  TestRunState state;
  MemoryOutput files;
  state.Seams.Output = &files;
  state.Settings = {.DestDir = "out/", .Delimiter = delimiter, .NullText = std::string(nullText)};
  state.Counting.OutputBaseName = "converted";
  LoadBuffer(state.Decoding, bytes);
  ResetRunCounters(state);
  if (prepare) prepare(state);

  Converted result;
  result.Ok = ConvertBuffer(state, ui).ok();
  result.Output = files.Files["out/converted.txt"];
  result.Lines = state.Counting.LineCounter - 1;
  return result;
}

namespace {

class KeepFigures : public ConversionObserver {
 public:
  void ConversionDone(const ConversionStatistics& run) override { Lines += ReportLine(run); }
  std::string Lines;
};

}  // namespace

RunOutcome ConvertOnce(const std::vector<uint8_t>& bytes, const RunSetup& setup) {
  TestRunState state;
  MemoryOutput files;
  files.FailAfterBytes = setup.FailAfterBytes;
  state.Seams.Output = &files;
  state.Threads.Jobs = setup.Jobs;
  // The threads of parallel runs are kept from one call to the next, as a run state keeps
  // them, so that a sweep of many runs does not start threads for each.
  static std::map<int, std::shared_ptr<ConversionWorkers>> workers;
  if (setup.Jobs > 1) {
    std::shared_ptr<ConversionWorkers>& kept = workers[setup.Jobs];
    if (!kept) kept = std::make_shared<ConversionWorkers>(setup.Jobs);
    state.Threads.Workers = kept;
  }
  state.Threads.ChunkRecords = setup.ChunkRecords;
  if (setup.BufferSize > 0) state.Seams.OutputBufferSize = setup.BufferSize;
  KeepFigures figures;
  state.Seams.Observer = &figures;
  state.Settings.DestDir = "out/";
  state.Counting.OutputBaseName = "converted";
  state.Counting.SingleFileBaseName = "converted";
  state.Counting.DataPath = "in.ama";
  state.Settings.Delimiter = setup.Delimiter;
  state.Settings.NullText = setup.NullText;
  files.Files["out/converted.txt"] = setup.Before;
  LoadBuffer(state.Decoding, bytes);
  ResetRunCounters(state);
  state.Switches.SingleFileMode = setup.SingleFile;

  RecordingUi ui;
  RunOutcome outcome;
  outcome.Ok = ConvertBuffer(state, ui).ok();
  outcome.Output = files.Files["out/converted.txt"];
  for (std::string& event : ui.Events) {
    if (!event.starts_with("progress: ")) outcome.Events.push_back(std::move(event));
  }
  outcome.LineCounter = state.Counting.LineCounter;
  outcome.Report = figures.Lines;
  return outcome;
}

}  // namespace tarvik::testing
