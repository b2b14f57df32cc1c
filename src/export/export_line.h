// The export line: one line of 51 delimited fields per decoded call record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

struct DecodedRecord;
class OutputWriter;
struct RunState;
class Ui;

// Composes the line of CallRecord with Delimiter and NullText, appends it to `OutputFile`, the
// open output of the conversion run, and counts it in LineCounter. May set
// CallRecord.FailureCause.CauseIndex to 16 (head flag 11 bit 3). When the output refuses the
// line: the file keeps only whole lines, LineCounter counts only those, the failure box is
// shown and the result is false.
bool WriteExportLine(RunState& state, OutputWriter& OutputFile, Ui& ui);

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

}  // namespace tarvik
