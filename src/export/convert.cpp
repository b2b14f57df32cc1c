#include "export/convert.h"

#include <algorithm>
#include <chrono>

#include "decode/bytes.h"
#include "decode/elements.h"
#include "decode/header.h"
#include "decode/layout.h"
#include "export/export_line.h"
#include "export/output_name.h"
#include "export/parallel_convert.h"
#include "export/run_state.h"
#include "export/statistics.h"
#include "platform/output_file.h"
#include "platform/ui.h"

namespace tarvik {
namespace {

constexpr std::string_view kSingleFileCaption = "Распаковка *.АМА записей . Ожидайте...";

// The validation report's figures of one run, gathered only when somebody observes it.
class RunStatistics {
 public:
  RunStatistics(RunState& state, const std::string& outputPath)
      : observer_(state.Seams.Observer), firstLine_(state.Counting.LineCounter) {
    if (!observer_) return;
    stats_.SourcePath = state.Counting.DataPath;
    stats_.SourceSize = state.Decoding.DataSize;
    stats_.OutputPath = outputPath;
  }

  // Null when nobody observes the run.
  ConversionStatistics* get() { return observer_ ? &stats_ : nullptr; }

  // Hands the figures to the observer.
  void Finish(const RunState& state, const Status& status) {
    if (!observer_) return;
    stats_.LinesWritten = state.Counting.LineCounter - firstLine_;
    if (!status.ok()) stats_.Error = status.message();
    observer_->ConversionDone(stats_);
  }

 private:
  ConversionObserver* observer_;
  int32_t firstLine_;
  ConversionStatistics stats_;
};

// The output file of a run under --once, whose close is left to ConvertBuffer: the record
// loops close the sink they are given, and a file cut short by a refused line must still be
// held (locked) when its lines are taken out again.
class CloseLater : public OutputSink {
 public:
  explicit CloseLater(OutputSink& sink) : sink_(sink) {}
  Status Write(const char* data, size_t size, size_t* written) override {
    return sink_.Write(data, size, written);
  }
  Status WriteGather(std::span<const std::string_view> pieces, size_t* written) override {
    return sink_.WriteGather(pieces, written);
  }
  Status Truncate(int64_t size) override { return sink_.Truncate(size); }
  int64_t InitialSize() const override { return sink_.InitialSize(); }
  Status Close() override { return Status::Ok(); }

 private:
  OutputSink& sink_;
};

}  // namespace

std::string TakenOutNote(std::string_view output, int64_t lines) {
  return std::string(output) + ": the lines of this file written before the refusal (" +
         std::to_string(lines) + ") are taken out again (--once): the next run converts the "
         "file whole";
}

std::string NotTakenOutMessage(std::string_view why, int64_t lines) {
  return "the lines of this file written before the refusal (" + std::to_string(lines) +
         ") could not be taken out again: " + std::string(why) +
         "; the next run with --once writes them a second time";
}

std::string WaitingForFileCaption(std::string_view path) {
  return "Файл " + std::string(path) + " занят другой загрузкой. Ожидание...";
}

std::string WaitingNote(std::string_view path, int seconds) {
  std::string note = WaitingForFileCaption(path);
  if (seconds >= 0) note += " (giving up after " + std::to_string(seconds) + " s)";
  return note;
}

std::string GaveUpWaitingText(std::string_view path, int seconds) {
  return std::string(path) + ": still held by another run after " + std::to_string(seconds) +
         " s of waiting; given up";
}

Status LockOutputFile(OutputSink& sink, const std::string& path, const RunState& state, Ui& ui,
                      bool* waited) {
  *waited = false;
  const int limit = state.Switches.LockWaitSeconds;
  const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
  bool gaveUp = false;
  Status locked = sink.LockExclusive([&] {
    if (!*waited) {
      ui.SetCaption(WaitingForFileCaption(path));
      ui.ShowNote(WaitingNote(path, limit));
      ui.FlushMessages();  // the boxes so far and the note are not held through the wait
    }
    *waited = true;
    ui.ProcessDueEvents();
    if (limit >= 0 && std::chrono::steady_clock::now() >= giveUpAt) gaveUp = true;
    return !gaveUp && !state.StopRequested;
  });
  if (gaveUp) return Status::Error(Status::Kind::kRefused, GaveUpWaitingText(path, limit));
  // Stopped while waiting (the window is being closed): no error to show; the run writes
  // nothing, as it stops before its first record.
  if (state.StopRequested) return Status::Ok();
  return locked;
}

void ReportSkipped(RunState& state, const std::string& path, int64_t size,
                   const std::string& outputPath) {
  if (!state.Seams.Observer) return;
  ConversionStatistics run;
  run.SourcePath = path;
  run.SourceSize = size;
  run.OutputPath = outputPath;
  run.Skipped = true;
  state.Seams.Observer->ConversionDone(run);
}

void ReportUnconverted(RunState& state, const std::string& path, int64_t size,
                       const std::string& why) {
  if (!state.Seams.Observer) return;
  ConversionStatistics run;
  run.SourcePath = path;
  run.SourceSize = size;
  run.Error = why;
  state.Seams.Observer->ConversionDone(run);
}

void ResetRunCounters(RunState& state) {
  state.Counting.LineCounter = 1;
  state.Switches.SingleFileMode = false;
}

namespace {

// The record loop on the calling thread, and the close of the output file.
RecordLoopResult RecordLoop(RunState& state, Ui& ui, std::unique_ptr<OutputSink> sink,
                              ConversionStatistics* stats) {
  DecodingState& d = state.Decoding;
  OutputWriter OutputFile(std::move(sink), state.Seams.OutputBufferSize);
  const DataBytes in(d);
  RecordLoopResult result;
  const LineFormat format{state.Settings.Delimiter, state.Settings.NullText};
  // A stop request comes from the window events that the loop lets through: it ends the run
  // between two records, so the output keeps whole lines only.
  while (!state.StopRequested && d.RecordStart + layout::kHeadSize <= d.DataSize) {
    DecodeHeader(d);
    const bool unknown = DecodeElements(d, ui);
    if (stats) {
      ++stats->RecordsWalked;
      if (ChecksumMismatch(d.CallRecord)) ++stats->ChecksumMismatches;
      if (unknown && ++stats->UnknownElementCount <= int64_t{kListedUnknownElements})
        stats->UnknownElements.push_back({d.RecordStart, d.ReadPos, ReadU8(in, d.ReadPos)});
    }
    if (!WriteExportLine(state, OutputFile, format, ui)) {
      result.LineFailed = true;
      break;
    }
    ClearElements(d.CallRecord);
    d.RecordStart = d.ReadPos;
    if (state.Switches.SingleFileMode) ui.SetProgressPosition(d.ReadPos);
    // Once per record; a record of many elements also lets them through (DecodeElements).
    ui.ProcessPendingEvents();
  }
  result.Closed = OutputFile.Close();
  // Lines still in the buffer that the disk refused at the close are a failed line too.
  if (!result.LineFailed && OutputFile.WriteFailed()) {
    result.FailedAtClose = true;
    ReportWriteFailure(state, OutputFile.LinesLost(), ui);
    result.Closed = Status::Ok();
  }
  return result;
}

}  // namespace

Status ConvertBuffer(RunState& state, Ui& ui) {
  DecodingState& d = state.Decoding;
  d.ReadPos = 0;
  d.RecordStart = 0;
  state.Counting.LineFailed = false;
  ClearBlankRecord(d);
  ResetCallRecord(d);
  if (state.Switches.SingleFileMode) {
    ui.SetProgressMin(0);
    ui.SetProgressMax(d.DataSize);
  }
  if (!d.DataBuffer) return Status::Ok();
  if (state.Switches.SingleFileMode) ui.SetCaption(kSingleFileCaption);
  SettleOutputBaseName(state);
  const std::string outputPath = OutputPath(state);
  RunStatistics statistics(state, outputPath);

  std::unique_ptr<OutputSink> sink;
  Status opened = state.Seams.Output->OpenForAppend(outputPath, &sink);
  if (!opened.ok()) {
    statistics.Finish(state, opened);
    return opened;
  }
  bool waited = false;
  Status locked = LockOutputFile(*sink, outputPath, state, ui, &waited);
  if (!locked.ok()) {
    statistics.Finish(state, locked);
    return locked;
  }
  if (waited && state.Switches.SingleFileMode) ui.SetCaption(kSingleFileCaption);
  ConversionStatistics* stats = statistics.get();
  // Under --once a file's lines are in its output all or not at all: the ledger records only
  // a file converted whole, and the next run converts a file cut short whole again.
  std::unique_ptr<OutputSink> output;
  if (state.Switches.OnceMode) {
    output = std::move(sink);
    sink = std::make_unique<CloseLater>(*output);
  }
  const int32_t firstLine = state.Counting.LineCounter;
  // A file of a day in flight has its lines composed already; while a day is in flight the
  // workers are its, so any other buffer is converted on this thread.
  FilesInFlight* ahead = state.Threads.InFlight;
  const RecordLoopResult loop =
      ahead && ahead->Holds(d)          ? ahead->RecordLoop(state, ui, std::move(sink), stats)
      : !ahead && UseParallelLoop(state) ? ParallelRecordLoop(state, ui, std::move(sink), stats)
                                         : RecordLoop(state, ui, std::move(sink), stats);
  const bool lineFailed = loop.LineFailed;
  const bool failedAtClose = loop.FailedAtClose;
  Status closed = loop.Closed;
  state.Counting.LineFailed = lineFailed || failedAtClose;
  if (output) {
    if (lineFailed || failedAtClose) {
      // Back to the size the output had when this run took it; the lock is still held, so
      // no other run's lines stand behind.
      const int64_t lines = state.Counting.LineCounter - firstLine;
      if (Status cut = output->Truncate(output->InitialSize()); !cut.ok()) {
        // Without a whole line of this file in the output, none is written twice.
        if (lines > 0) ui.ShowMessage(NotTakenOutMessage(cut.message(), lines));
      } else if (lines > 0) {
        state.Counting.LineCounter = firstLine;
        ui.ShowNote(TakenOutNote(outputPath, lines));
      }
    }
    // A close after refused lines was reported with them (as the record loops do).
    Status outputClosed = output->Close();
    if (!failedAtClose && closed.ok()) closed = outputClosed;
  }
  if (state.Switches.SingleFileMode) {
    ui.SetProgressPosition(0);
    ui.SetProgressMax(0);
  }
  // The file's boxes are shown by the time its lines are in the file (and before its report
  // line).
  ui.FlushMessages();
  if (stats) {
    stats->LineFailed = lineFailed || failedAtClose;
    // A last record cut off by the end of the data leaves no bytes behind it; a stopped run
    // leaves records unread, not trailing bytes.
    if (!lineFailed && !state.StopRequested)
      stats->TrailingBytes = std::max<int64_t>(0, d.DataSize - d.RecordStart);
  }
  statistics.Finish(state, closed);
  return closed;
}

}  // namespace tarvik
