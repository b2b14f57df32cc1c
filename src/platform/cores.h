// The cores this process may run on.
#pragma once

namespace tarvik {

// The number of cores the system lets this process use (its affinity mask, so a program
// started under taskset counts only those), at least 1.
int AvailableCores();

}  // namespace tarvik
