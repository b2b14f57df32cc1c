// The export line: one line of 51 delimited fields per decoded call record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "export/run_state.h"
#include "platform/output_file.h"

namespace tarvik {

class Ui;

// The settings in force that a line is composed with: a conversion run takes them once, when
// it starts, on one thread and on several alike, so that a delimiter or NULL text saved from
// the window during the run holds from the next file on.
struct LineFormat {
  char Delimiter = ',';
  std::string NullText;
};

// The failure box's text for a load that has written `lines` whole lines.
std::string WriteFailureMessage(int64_t lines);

// Takes back from LineCounter the `linesLost` lines that a refused write cut off and shows the
// failure box. Used for a refusal at a line and at the close of the file alike.
void ReportWriteFailure(RunState& state, int64_t linesLost, Ui& ui);

// The most bytes the 51 fields of one line take (without CR LF) with a NullText of
// `nullTextSize` bytes.
size_t MaxLineFieldBytes(size_t nullTextSize);

// Writes the 51 fields of `r` with `delimiter` and `nullText` at `p`, which has room for
// MaxLineFieldBytes, and returns their end (no CR LF). May set r.FailureCause.CauseIndex to 16
// (head flag 11 bit 3). WriteExportLine composes its line with it, and so do the workers of a
// parallel conversion.
char* ComposeLineFields(char* p, DecodedRecord& r, char delimiter, std::string_view nullText);

// Composes the line of CallRecord with `format`, appends it to `OutputFile`, the open output
// of the conversion run, and counts it in LineCounter. May set CallRecord.FailureCause.CauseIndex
// to 16 (head flag 11 bit 3). When the output refuses the line: the file keeps only whole
// lines, LineCounter counts only those, the failure box is shown and the result is false.
// Inline, as the record loop calls it once per record: the call cost more than a tenth of what
// it does.
inline bool WriteExportLine(RunState& state, OutputWriter& OutputFile, const LineFormat& format,
                            Ui& ui) {
  const std::string_view null = format.NullText;
  // The line is composed in the output's buffer behind one room check.
  char* p = OutputFile.Room(MaxLineFieldBytes(null.size()));
  OutputFile.Commit(ComposeLineFields(p, state.Decoding.CallRecord, format.Delimiter, null));
  if (!OutputFile.EndLine().ok()) {
    ReportWriteFailure(state, OutputFile.LinesLost(), ui);
    return false;
  }
  ++state.Counting.LineCounter;
  return true;
}

}  // namespace tarvik
