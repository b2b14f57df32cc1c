#include "support/convert_bytes.h"

#include <cstring>

#include "decode/run_state.h"
#include "export/convert.h"
#include "platform/ui.h"

namespace tarvik::testing {

Converted ConvertBytes(const std::vector<uint8_t>& bytes, char delimiter, std::string_view nullText,
                       Ui& ui, const std::function<void(RunState&)>& prepare) {
  RunState state;
  MemoryOutput files;
  state.Output = &files;
  state.DestDir = "out/";
  state.OutputBaseName = "converted";
  state.Delimiter = delimiter;
  state.NullText = std::string(nullText);
  // The data is followed by one zero byte, as the loads read a file.
  state.DataBuffer = std::make_unique<uint8_t[]>(bytes.size() + 1);
  if (!bytes.empty()) std::memcpy(state.DataBuffer.get(), bytes.data(), bytes.size());
  state.DataSize = static_cast<int32_t>(bytes.size());
  ResetRunCounters(state);
  if (prepare) prepare(state);

  Converted result;
  result.Ok = ConvertBuffer(state, ui).ok();
  result.Output = files.Files["out/converted.txt"];
  result.Lines = state.LineCounter - 1;
  return result;
}

}  // namespace tarvik::testing
