// The buffer conversion run: one AMA file in DataBuffer to lines appended to its output file.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace tarvik {

struct RunState;
class Ui;

// Sets LineCounter to 1 and SingleFileMode off; every load calls it once at its start.
void ResetRunCounters(RunState& state);

// Converts the DataSize bytes of DataBuffer: settles OutputBaseName, opens DestDir +
// OutputBaseName + ".txt" for appending, writes one line per record and closes the file.
// With no buffer nothing is opened. A line the output refuses ends the run after the failure
// box, normally (the file keeps its whole lines). An output file that cannot be opened or
// closed is an error; nothing has been decoded when opening fails. A stop request
// (RunState::StopRequested) ends the run after the line being written: the file is closed
// with whole lines and the rest of the data is not converted.
// While another run holds the output file (its exclusive lock), the caption says so
// (WaitingForFileCaption) and the run waits for it, letting the window process its events.
// With an Observer in the run state, the run's figures go to it when the run ends, also
// after an open failure.
Status ConvertBuffer(RunState& state, Ui& ui);

// Tells the run state's observer, if any, of an AMA file that a load found but did not
// convert (it could not be opened or read, or it is too big): a report line with the file's
// name and size, no records, and `why` as its error.
void ReportUnconverted(RunState& state, const std::string& path, int64_t size,
                       const std::string& why);

// The caption of a run waiting for an output file that another run is writing.
std::string WaitingForFileCaption(std::string_view path);

}  // namespace tarvik
