// Fuzz target: the settings file reader, ApplySettings and the save that writes it back.
//
// Input: the bytes of a Sorvel.ini. Checks, for every input: the file reads into the lines
// that its line ends give (CR LF, lone CR, lone LF; a zero byte ends the text), with the
// missing rows of the four added; the settings in force follow the rules of each row; saving
// the grid and reading it again gives the same rows; a value set in a row reads back as set;
// folder texts survive the turn from CP1251 into a path and back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "export/run_state.h"
#include "fuzz_ui.h"
#include "platform/files.h"

namespace tarvik::fuzzing {
namespace {

// The lines of a settings text, found apart from the reader.
std::vector<std::string> LinesOf(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

std::string ValueOf(const std::vector<std::string>& lines, size_t row) {
  if (row >= lines.size()) return {};
  const size_t eq = lines[row].find('=');
  return eq == std::string::npos ? lines[row] : lines[row].substr(eq + 1);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  TARVIK_FUZZ_CHECK(f != nullptr);
  TARVIK_FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  TARVIK_FUZZ_CHECK(std::fclose(f) == 0);
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  TARVIK_FUZZ_CHECK(f != nullptr);
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  std::fclose(f);
  return bytes;
}

}  // namespace
}  // namespace tarvik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  using namespace tarvik;
  using namespace tarvik::fuzzing;
  const std::string_view bytes(reinterpret_cast<const char*>(input), size);
  static const std::string loadPath = ScratchPath("tarvik-settings-fuzz-load.ini");
  static const std::string savePath = ScratchPath("tarvik-settings-fuzz-save.ini");

  // Reading.
  std::vector<std::string> expected = LinesOf(bytes);
  TARVIK_FUZZ_CHECK(SplitSettingsText(bytes) == expected);
  WriteFile(loadPath, bytes);
  SettingsGrid grid;
  TARVIK_FUZZ_CHECK(LoadSettings(loadPath, &grid).ok());
  for (size_t row = expected.size(); row < kSettingsRowCount; ++row)
    expected.push_back(SettingsKey(row) + "=");
  TARVIK_FUZZ_CHECK(grid.Lines == expected);
  for (size_t row = 0; row < kSettingsRowCount + 1; ++row)
    TARVIK_FUZZ_CHECK(grid.Value(row) == ValueOf(grid.Lines, row));

  // The settings in force.
  RunState state;
  state.Settings.ExeDir = "/opt/tarvik/";
  ApplySettings(grid, state);
  const std::string ama = grid.Value(kAmaDirRow);
  const std::string dest = grid.Value(kDestDirRow);
  const std::string delimiter = grid.Value(kDelimiterRow);
  TARVIK_FUZZ_CHECK(state.Settings.AmaDir ==
                    (ama.empty() ? std::string(kDefaultAmaDir) : PathFromSettingsText(ama)));
  TARVIK_FUZZ_CHECK(state.Settings.DestDir ==
                    (dest.empty() ? state.Settings.ExeDir : PathFromSettingsText(dest)));
  const char wantDelimiter = delimiter.empty() ? ',' : delimiter[0] == 't' ? '\t' : delimiter[0];
  TARVIK_FUZZ_CHECK(state.Settings.Delimiter == wantDelimiter);
  TARVIK_FUZZ_CHECK(state.Settings.NullText == grid.Value(kNullTextRow));

  // A folder text turned into a path and back is the same text, but for the one byte that
  // CP1251 leaves undefined.
  if (ama.find('\x98') == std::string::npos)
    TARVIK_FUZZ_CHECK(SettingsTextFromPath(PathFromSettingsText(ama)) == ama);

  // Saving and reading again.
  ::unlink(savePath.c_str());
  TARVIK_FUZZ_CHECK(SaveSettings(savePath, grid).ok());
  std::string written;
  for (const std::string& line : grid.Lines) written += line + "\r\n";
  TARVIK_FUZZ_CHECK(ReadFile(savePath) == written);
  SettingsGrid again;
  TARVIK_FUZZ_CHECK(LoadSettings(savePath, &again).ok());
  TARVIK_FUZZ_CHECK(again.Lines == grid.Lines);
  // Saved over an existing file, the text is replaced whole.
  SettingsGrid changed = grid;
  changed.SetValue(kNullTextRow, "x");
  TARVIK_FUZZ_CHECK(SaveSettings(savePath, changed).ok());
  SettingsGrid changedAgain;
  TARVIK_FUZZ_CHECK(LoadSettings(savePath, &changedAgain).ok());
  TARVIK_FUZZ_CHECK(changedAgain.Lines == changed.Lines);

  // A value set in a row reads back as set: the first line of the input as the value.
  const std::string value = expected.empty() ? std::string() : expected[0];
  for (size_t row : {kAmaDirRow, kNullTextRow, kSettingsRowCount + 2}) {
    SettingsGrid set = grid;
    set.SetValue(row, value);
    TARVIK_FUZZ_CHECK(set.Value(row) == value);
    TARVIK_FUZZ_CHECK(set.Lines.size() == std::max(grid.Lines.size(), row + 1));
  }
  return 0;
}
