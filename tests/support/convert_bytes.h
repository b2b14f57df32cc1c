// ConvertBytes: one conversion run of bytes held in memory into an in-memory output file,
// as the loads do it (ResetRunCounters, then ConvertBuffer), for tests on whole files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {
struct RunState;
class Ui;
}  // namespace tarvik

namespace tarvik::testing {

struct Converted {
  std::string Output;  // the text of the output file
  int64_t Lines = 0;   // lines counted by the run (LineCounter - 1)
  bool Ok = false;     // ConvertBuffer's status
};

// Converts `bytes`, followed by one zero byte as a load reads them, with `delimiter` and
// `nullText`; what the run shows goes to `ui`. `prepare`, when given, sees the run state
// just before ConvertBuffer starts.
Converted ConvertBytes(const std::vector<uint8_t>& bytes, char delimiter, std::string_view nullText,
                       Ui& ui, const std::function<void(RunState&)>& prepare = {});

}  // namespace tarvik::testing
