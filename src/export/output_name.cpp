#include "export/output_name.h"

#include "export/run_state.h"
#include "platform/files.h"

namespace tarvik {
namespace {

std::string CutPadded(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() > width) text.resize(width);
  if (text.size() == 1) text.insert(0, 1, '0');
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
  size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  const std::string_view name = path.substr(start);
  return std::string(name.substr(0, name.find('.')));
}

void SettleOutputBaseName(RunState& state) {
  if (state.Switches.SingleFileMode)
    state.Counting.OutputBaseName = state.Counting.SingleFileBaseName;
  if (state.Switches.AllFilesMode && !state.Switches.FixedNameMode)
    state.Counting.OutputBaseName = DateStamp(state.Seams.Today());
  if (state.Switches.FixedNameMode) state.Counting.OutputBaseName = state.Switches.FixedName;
}

std::string OutputPath(const RunState& state) {
  return state.Settings.DestDir + state.Counting.OutputBaseName + ".txt";
}

}  // namespace tarvik
