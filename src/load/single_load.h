// The single file load: one AMA file picked in the open-file dialog (any name, any date),
// converted into an output named after it.
#pragma once

#include "load/load_result.h"

namespace tarvik {

struct RunState;
class Ui;

// The load of SpeedButton2 ("Открыть"): resets the counters, converts the file chosen in
// ui's open-file dialog in single-file mode, and sets the closing caption with the number of
// lines written (0 for a cancelled dialog). An error (the file cannot be opened or read, or
// the output cannot be written) is shown in the error box and carried in the result.
LoadResult AmaLoadOne(RunState& state, Ui& ui);

// The dialog, the read and the conversion of AmaLoadOne, in single-file mode. Fills
// `result` (lines written, cancelled, error not yet shown).
void ReadChosenFile(RunState& state, Ui& ui, LoadResult* result);

}  // namespace tarvik
