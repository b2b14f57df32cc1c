// ConvertBytes: one conversion run of bytes held in memory into an in-memory output file,
// as the loads do it (ResetRunCounters, then ConvertBuffer), for tests on whole files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/recording_ui.h"

namespace tarvik::testing {

struct Converted {
  std::string Output;  // the text of the output file
  int64_t Lines = 0;   // lines counted by the run (LineCounter - 1)
  bool Ok = false;     // ConvertBuffer's status
};

// Converts `bytes` with `delimiter` and `nullText`; what the run shows goes to `ui`.
Converted ConvertBytes(const std::vector<uint8_t>& bytes, char delimiter, std::string_view nullText,
                       RecordingUi& ui);

}  // namespace tarvik::testing
