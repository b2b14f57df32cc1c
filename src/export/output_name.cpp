#include "export/output_name.h"

#include "decode/run_state.h"

namespace tarvik {
namespace {

std::string CutPadded(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() > width) text.resize(width);
  if (text.size() == 1) text.insert(0, "0");
  return text;
}

}  // namespace

std::string DateStamp(Date date) {
  std::string year = std::to_string(date.Year);
  if (year.size() > 4) year.resize(4);
  if (year.size() == 2) year.insert(0, "20");
  return CutPadded(date.Day, 2) + CutPadded(date.Month, 2) + year;
}

std::string BatchName(Date first, int days) {
  return DateStamp(first) + "_" + std::to_string(days);
}

std::string SingleFileBaseNameOf(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name.substr(0, name.find('.')));
}

void SettleOutputBaseName(RunState& state) {
  if (state.SingleFileMode) state.OutputBaseName = state.SingleFileBaseName;
  if (state.AllFilesMode && !state.FixedNameMode) state.OutputBaseName = DateStamp(state.Today());
  if (state.FixedNameMode) state.OutputBaseName = state.FixedName;
}

std::string OutputPath(const RunState& state) {
  return state.DestDir + state.OutputBaseName + ".txt";
}

}  // namespace tarvik
