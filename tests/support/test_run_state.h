// TestRunState: the run state of a test, benchmark or fuzz target, with the threads of its
// conversions set as the test run asks (TARVIK_JOBS, read by ThreadsFromEnvironment as the
// front ends read it), so that a suite run with TARVIK_JOBS=3/2 converts on three threads
// wherever a test does not set Jobs itself.
#pragma once

#include "export/run_state.h"

namespace tarvik::testing {

struct TestRunState : RunState {
  TestRunState();
};

}  // namespace tarvik::testing
