// Fuzz target: the settings file reader, ApplySettings and the save that writes it back.
//
// Input: the bytes of a Sorvel.ini. Checks, for every input: the file reads into the lines
// that its line ends give (CR LF, lone CR, lone LF; a zero byte ends the text), with the
// missing rows of the four added; the settings in force follow the rules of each row; saving
// the grid and reading it again gives the same rows; a text set in a row reads back as set
// and turns a CP1251 grid into UTF-8 only when CP1251 cannot hold it; a byte order mark
// makes the file UTF-8, and it stays so.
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
#include "platform/cp1251.h"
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

  // Reading. A byte order mark makes the file UTF-8 and is no part of its first line.
  TARVIK_FUZZ_CHECK(SplitSettingsText(bytes) == LinesOf(bytes));
  const bool utf8 = bytes.starts_with(kUtf8ByteOrderMark);
  std::vector<std::string> expected =
      LinesOf(utf8 ? bytes.substr(kUtf8ByteOrderMark.size()) : bytes);
  WriteFile(loadPath, bytes);
  SettingsGrid grid;
  TARVIK_FUZZ_CHECK(LoadSettings(loadPath, &grid).ok());
  TARVIK_FUZZ_CHECK(grid.Encoding == (utf8 ? SettingsEncoding::kUtf8 : SettingsEncoding::kCp1251));
  for (size_t row = expected.size(); row < kSettingsRowCount; ++row)
    expected.push_back((utf8 ? Cp1251ToUtf8(SettingsKey(row)) : SettingsKey(row)) + "=");
  TARVIK_FUZZ_CHECK(grid.Lines == expected);
  for (size_t row = 0; row < kSettingsRowCount + 1; ++row)
    TARVIK_FUZZ_CHECK(grid.Value(row) == ValueOf(grid.Lines, row));

  // The settings in force: folders as UTF-8 paths, the delimiter and the NULL text as the
  // output's CP1251 bytes.
  RunState state;
  state.Settings.DefaultDestDir = "/opt/tarvik/";
  ApplySettings(grid, state);
  auto text = [&](const std::string& value) { return utf8 ? value : Cp1251ToUtf8(value); };
  auto cp1251 = [&](const std::string& value) { return utf8 ? Utf8ToCp1251(value) : value; };
  const std::string ama = grid.Value(kAmaDirRow);
  const std::string dest = grid.Value(kDestDirRow);
  const std::string delimiter = cp1251(grid.Value(kDelimiterRow));
  TARVIK_FUZZ_CHECK(state.Settings.AmaDir ==
                    (ama.empty() ? std::string(kDefaultAmaDir) : text(ama)));
  TARVIK_FUZZ_CHECK(state.Settings.DestDir ==
                    (dest.empty() ? state.Settings.DefaultDestDir : text(dest)));
  const char wantDelimiter = delimiter.empty() ? ',' : delimiter[0] == 't' ? '\t' : delimiter[0];
  TARVIK_FUZZ_CHECK(state.Settings.Delimiter == wantDelimiter);
  TARVIK_FUZZ_CHECK(state.Settings.NullText == cp1251(grid.Value(kNullTextRow)));

  // Saving and reading again.
  ::unlink(savePath.c_str());
  TARVIK_FUZZ_CHECK(SaveSettings(savePath, grid).ok());
  std::string written = utf8 ? std::string(kUtf8ByteOrderMark) : std::string();
  for (const std::string& line : grid.Lines) written += line + "\r\n";
  TARVIK_FUZZ_CHECK(ReadFile(savePath) == written);
  SettingsGrid again;
  TARVIK_FUZZ_CHECK(LoadSettings(savePath, &again).ok());
  TARVIK_FUZZ_CHECK(again.Lines == grid.Lines);
  // Saved over an existing file, the text is replaced whole.
  SettingsGrid changed = grid;
  changed.SetValueText(kNullTextRow, "x");
  TARVIK_FUZZ_CHECK(SaveSettings(savePath, changed).ok());
  SettingsGrid changedAgain;
  TARVIK_FUZZ_CHECK(LoadSettings(savePath, &changedAgain).ok());
  TARVIK_FUZZ_CHECK(changedAgain.Lines == changed.Lines);
  TARVIK_FUZZ_CHECK(changedAgain.Encoding == changed.Encoding);

  // A text set in a row reads back as set, the input's first line taken as CP1251 (a text
  // that CP1251 holds) and as UTF-8 (which may hold any character, or be malformed). A CP1251
  // grid keeps the bytes of its other lines unless the text needs UTF-8.
  const std::string first = expected.empty() ? std::string() : expected[0];
  for (const std::string& value : {Cp1251ToUtf8(first), first}) {
    for (size_t row : {kAmaDirRow, kNullTextRow, kSettingsRowCount + 2}) {
      SettingsGrid set = grid;
      set.SetValueText(row, value);
      TARVIK_FUZZ_CHECK(set.ValueText(row) == value);
      TARVIK_FUZZ_CHECK(set.Lines.size() == std::max(grid.Lines.size(), row + 1));
      const bool turned = !utf8 && set.Encoding == SettingsEncoding::kUtf8;
      TARVIK_FUZZ_CHECK(turned == (!utf8 && !FitsCp1251(value)));
      for (size_t other = 0; other < grid.Lines.size(); ++other) {
        if (other == row) continue;
        TARVIK_FUZZ_CHECK(set.Lines[other] ==
                          (turned ? Cp1251ToUtf8(grid.Lines[other]) : grid.Lines[other]));
      }
    }
  }
  return 0;
}
