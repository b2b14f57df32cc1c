#include "support/convert_bytes.h"

#include "export/convert.h"
#include "export/run_state.h"
#include "platform/output_file.h"
#include "platform/ui.h"
#include "support/ama_buffer.h"

namespace tarvik::testing {

Converted ConvertBytes(const std::vector<uint8_t>& bytes, char delimiter, std::string_view nullText,
                       Ui& ui, const std::function<void(RunState&)>& prepare) {
  RunState state;
  MemoryOutput files;
  state.Seams.Output = &files;
  state.Settings = {.DestDir = "out/", .Delimiter = delimiter, .NullText = std::string(nullText)};
  state.Counting.OutputBaseName = "converted";
  LoadBuffer(state.Decoding, bytes);
  ResetRunCounters(state);
  if (prepare) prepare(state);

  Converted result;
  result.Ok = ConvertBuffer(state, ui).ok();
  result.Output = files.Files["out/converted.txt"];
  result.Lines = state.Counting.LineCounter - 1;
  return result;
}

}  // namespace tarvik::testing
