#include "export/convert.h"

#include "decode/elements.h"
#include "decode/header.h"
#include "decode/layout.h"
#include "decode/run_state.h"
#include "export/export_line.h"
#include "export/output_name.h"
#include "platform/ui.h"

namespace tarvik {
namespace {

constexpr std::string_view kSingleFileCaption = "Распаковка *.АМА записей . Ожидайте...";

}  // namespace

std::string WaitingForFileCaption(std::string_view path) {
  return "Файл " + std::string(path) + " занят другой загрузкой. Ожидание...";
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

  const std::string path = OutputPath(state);
  std::unique_ptr<OutputSink> sink;
  Status opened = state.Output->OpenForAppend(path, &sink);
  if (!opened.ok()) return opened;
  bool toldWaiting = false;
  Status locked = sink->LockExclusive([&] {
    if (!toldWaiting) ui.SetCaption(WaitingForFileCaption(path));
    toldWaiting = true;
    ui.ProcessPendingEvents();
  });
  if (!locked.ok()) return locked;
  if (toldWaiting && state.SingleFileMode) ui.SetCaption(kSingleFileCaption);
  state.OutputFile = std::make_unique<OutputWriter>(std::move(sink));

  bool lineFailed = false;
  while (state.RecordStart + layout::kHeadSize <= state.DataSize) {
    DecodeHeader(state, ui);
    DecodeElements(state, ui);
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
  if (!lineFailed && state.OutputFile->WriteFailed()) {
    ReportWriteFailure(state, ui);
    closed = Status::Ok();
  }
  state.OutputFile.reset();
  if (state.SingleFileMode) {
    ui.SetProgressPosition(0);
    ui.SetProgressMax(0);
  }
  return closed;
}

}  // namespace tarvik
