// The buffer conversion run: one AMA file in DataBuffer to lines appended to its output file.
#pragma once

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
// closed is an error; nothing has been decoded when opening fails.
Status ConvertBuffer(RunState& state, Ui& ui);

}  // namespace tarvik
