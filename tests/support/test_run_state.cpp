#include "support/test_run_state.h"

#include "app/command_line.h"

namespace tarvik::testing {

TestRunState::TestRunState() { ThreadsFromEnvironment(Threads); }

}  // namespace tarvik::testing
