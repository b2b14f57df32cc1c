// Naming of the output text files.
#pragma once

#include <string>
#include <string_view>

#include "platform/calendar.h"

namespace tarvik {

struct RunState;

// DDMMYYYY: day and month cut to two characters (one gets a "0" in front), the year cut to
// four (exactly two get a "20" in front). 5 March 2006 gives 05032006.
std::string DateStamp(Date date);

// The batch name: DateStamp of the first day, "_", the number of days. 05032006_1.
std::string BatchName(Date first, int days);

// The picked file's name without its folder, up to its first "." ("a.b.ama" gives "a";
// a name that begins with "." gives the empty text). The folder ends where IsPathSeparator
// says: at the last "/" (on Windows also "\" or a drive's ":"), so on Linux a name holding
// "\" keeps it.
std::string SingleFileBaseNameOf(std::string_view path);

// Settles OutputBaseName for a run: the picked file's name in single-file mode, replaced by
// today's DateStamp with "-f" (unless "-n"), replaced by the fixed name with "-n".
void SettleOutputBaseName(RunState& state);

// DestDir + OutputBaseName + ".txt", joined with nothing between them.
std::string OutputPath(const RunState& state);

}  // namespace tarvik
