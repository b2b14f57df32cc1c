#include "load/single_load.h"

#include <memory>

#include "export/convert.h"
#include "export/output_name.h"
#include "export/run_state.h"
#include "load/batch_load.h"
#include "load/ledger.h"
#include "load/load_guard.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarvik {

void ReadChosenFile(RunState& state, Ui& ui, LoadResult* result) {
  BusyCursor busy(ui);
  state.Decoding.ReadPos = 0;
  state.Decoding.DataSize = 0;
  std::optional<std::string> chosen = ui.ChooseFile();
  if (!chosen) {
    result->Cancelled = true;
    return;
  }
  // Messages are about the chosen file until AmaLoadOne has shown its error.
  ui.SetMessageContext(std::nullopt, *chosen);
  {
    std::unique_ptr<ReadOnlyFile> file;
    Status s = ReadOnlyFile::Open(*chosen, &file);
    if (!s.ok()) {
      ReportUnconverted(state, *chosen, 0, s.message());
      result->Error = s;
      return;
    }
    state.Counting.SingleFileBaseName = SingleFileBaseNameOf(*chosen);
    const int64_t size = file->Size();
    if (size > kMaxDataSize) {
      ui.ShowMessage(TooBigMessage(*chosen, size));
      ReportUnconverted(state, *chosen, size, TooBigMessage(*chosen, size));
      return;
    }
    std::unique_ptr<uint8_t[]> buffer;
    int64_t got = 0;
    s = ReadDataBuffer(*file, *chosen, size, &buffer, &got, state.Threads.Jobs);
    if (!s.ok()) {
      ReportUnconverted(state, *chosen, size, s.message());
      result->Error = s;
      return;
    }
    state.Decoding.DataBuffer = std::move(buffer);
    state.Decoding.DataSize = static_cast<int32_t>(got);
    state.Counting.DataPath = *chosen;
    ui.ProcessPendingEvents();
  }
  Status s;
  {
    BufferRelease release(state);
    // The window may have been closed while the file was read.
    if (!state.StopRequested) s = ConvertRecorded(state, ui, result);
  }
  result->LinesWritten = state.Counting.LineCounter - 1;
  if (!s.ok()) result->Error = s;
}

LoadResult AmaLoadOne(RunState& state, Ui& ui) {
  LoadResult result;
  LoadGuard guard(state);
  if (!guard.acquired()) return result;
  result.Started = true;

  if (Status s = PrepareDestination(state); !s.ok()) {
    ui.ShowError(s.message());
    result.Error = s;
    return result;
  }
  ResetRunCounters(state);
  state.Switches.SingleFileMode = true;
  ReadChosenFile(state, ui, &result);
  state.Switches.SingleFileMode = false;
  if (!result.Error.ok()) ui.ShowError(result.Error.message());
  ui.SetMessageContext(std::nullopt, "");
  ui.SetCaption(LoadedCaption(result.LinesWritten));
  return result;
}

}  // namespace tarvik
