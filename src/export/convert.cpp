#include "export/convert.h"

#include <algorithm>

#include "decode/elements.h"
#include "decode/header.h"
#include "decode/layout.h"
#include "decode/run_state.h"
#include "decode/statistics.h"
#include "export/export_line.h"
#include "export/output_name.h"
#include "platform/ui.h"

namespace tarvik {
namespace {

constexpr std::string_view kSingleFileCaption = "Распаковка *.АМА записей . Ожидайте...";

// Hands the figures of an observed run to the observer and stops gathering.
void FinishStatistics(RunState& state, int32_t firstLine, const Status& status) {
  ConversionStatistics* stats = state.Statistics;
  if (!stats) return;
  state.Statistics = nullptr;
  stats->LinesWritten = state.LineCounter - firstLine;
  if (!status.ok()) stats->Error = status.message();
  state.Observer->ConversionDone(*stats);
}

}  // namespace

std::string WaitingForFileCaption(std::string_view path) {
  return "Файл " + std::string(path) + " занят другой загрузкой. Ожидание...";
}

void ReportUnconverted(RunState& state, const std::string& path, int64_t size,
                       const std::string& why) {
  if (!state.Observer) return;
  ConversionStatistics run;
  run.SourcePath = path;
  run.SourceSize = size;
  run.Error = why;
  state.Observer->ConversionDone(run);
}

void ResetRunCounters(RunState& state) {
  state.LineCounter = 1;
  state.SingleFileMode = false;
}

Status ConvertBuffer(RunState& state, Ui& ui) {
  state.ReadPos = 0;
  state.RecordStart = 0;
  ClearBlankRecord(state);
  ResetCallRecord(state);
  if (state.SingleFileMode) {
    ui.SetProgressMin(0);
    ui.SetProgressMax(state.DataSize);
  }
  if (!state.DataBuffer) return Status::Ok();
  if (state.SingleFileMode) ui.SetCaption(kSingleFileCaption);
  SettleOutputBaseName(state);
  const std::string outputPath = OutputPath(state);

  // The validation report's figures, gathered only when somebody observes the run.
  ConversionStatistics stats;
  const int32_t firstLine = state.LineCounter;
  if (state.Observer) {
    stats.SourcePath = state.DataPath;
    stats.SourceSize = state.DataSize;
    stats.OutputPath = outputPath;
    state.Statistics = &stats;
  }

  std::unique_ptr<OutputSink> sink;
  Status opened = state.Output->OpenForAppend(outputPath, &sink);
  if (!opened.ok()) {
    FinishStatistics(state, firstLine, opened);
    return opened;
  }
  bool toldWaiting = false;
  Status locked = sink->LockExclusive([&] {
    if (!toldWaiting) ui.SetCaption(WaitingForFileCaption(outputPath));
    toldWaiting = true;
    ui.ProcessPendingEvents();
  });
  if (!locked.ok()) {
    FinishStatistics(state, firstLine, locked);
    return locked;
  }
  if (toldWaiting && state.SingleFileMode) ui.SetCaption(kSingleFileCaption);
  state.OutputFile = std::make_unique<OutputWriter>(std::move(sink), state.OutputBufferSize);

  bool lineFailed = false;
  while (state.RecordStart + layout::kHeadSize <= state.DataSize) {
    DecodeHeader(state, ui);
    DecodeElements(state, ui);
    if (state.Statistics) {
      ++state.Statistics->RecordsWalked;
      if (state.CallRecord.Checksum.SumStatus == '1') ++state.Statistics->ChecksumMismatches;
    }
    if (!WriteExportLine(state, ui)) {
      lineFailed = true;
      break;
    }
    ResetCallRecord(state);
    state.RecordStart = state.ReadPos;
    if (state.SingleFileMode) ui.SetProgressPosition(state.ReadPos);
    ui.ProcessPendingEvents();
  }

  Status closed = state.OutputFile->Close();
  // Lines still in the buffer that the disk refused at the close are a failed line too.
  const bool failedAtClose = !lineFailed && state.OutputFile->WriteFailed();
  if (failedAtClose) {
    ReportWriteFailure(state, ui);
    closed = Status::Ok();
  }
  state.OutputFile.reset();
  if (state.SingleFileMode) {
    ui.SetProgressPosition(0);
    ui.SetProgressMax(0);
  }
  if (state.Statistics) {
    state.Statistics->LineFailed = lineFailed || failedAtClose;
    // A last record cut off by the end of the data leaves no bytes behind it.
    if (!lineFailed)
      state.Statistics->TrailingBytes = std::max<int64_t>(0, state.DataSize - state.RecordStart);
  }
  FinishStatistics(state, firstLine, closed);
  return closed;
}

}  // namespace tarvik
