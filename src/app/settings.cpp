#include "app/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "export/run_state.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarvik {
namespace {

constexpr std::string_view kKeys[kSettingsRowCount] = {
    "Путь к файлам *.ама",
    "Путь к папке назначения",
    "Разделитель (t-tab)",
    "Символ NULL",
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Saves the grid and loads it again; an error is shown in the error box.
bool SaveAndReload(RunState& state, SettingsGrid* grid, Ui& ui) {
  Status s = SaveSettings(state.Settings.SettingsPath, *grid);
  if (s.ok()) s = LoadSettings(state.Settings.SettingsPath, grid);
  if (!s.ok()) {
    ui.ShowError(s.message());
    return false;
  }
  return true;
}

bool ChooseFolder(RunState& state, SettingsGrid* grid, Ui& ui, size_t row,
                  std::string SettingsInForce::*setting) {
  std::optional<std::string> chosen = ui.ChooseFile();
  if (!chosen) return false;
  std::string folder = FolderOf(*chosen);
  state.Settings.*setting = folder;
  grid->SetValue(row, SettingsTextFromPath(folder));
  return SaveAndReload(state, grid, ui);
}

// Writes every row of `grid`, each ended by CR LF, to `path`, created or emptied first.
// Errors name `shownPath`. `*created` tells whether the file could be opened at all.
Status WriteSettingsText(const std::string& path, const std::string& shownPath,
                         const SettingsGrid& grid, bool* created) {
  File f(OpenFile(path, "wb"));
  *created = f != nullptr;
  if (!f) return Status::FromErrno(shownPath, errno);
  for (const std::string& line : grid.Lines) {
    if (std::fwrite(line.data(), 1, line.size(), f.get()) != line.size() ||
        std::fwrite("\r\n", 1, 2, f.get()) != 2)
      return Status::FromErrno(shownPath, errno);
  }
  if (std::fclose(f.release()) != 0) return Status::FromErrno(shownPath, errno);
  return Status::Ok();
}

// Paths of the run state are UTF-8 on every system.
std::filesystem::path PathOf(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

std::string SettingsKey(size_t row) {
  return row < kSettingsRowCount ? Utf8ToCp1251(kKeys[row]) : std::string();
}

std::string SettingsGrid::Key(size_t row) const {
  if (row >= Lines.size()) return {};
  size_t eq = Lines[row].find('=');
  return eq == std::string::npos ? std::string() : Lines[row].substr(0, eq);
}

std::string SettingsGrid::Value(size_t row) const {
  if (row >= Lines.size()) return {};
  size_t eq = Lines[row].find('=');
  return eq == std::string::npos ? Lines[row] : Lines[row].substr(eq + 1);
}

void SettingsGrid::SetValue(size_t row, std::string_view value) {
  while (Lines.size() <= row) Lines.push_back(SettingsKey(Lines.size()) + "=");
  Lines[row] = Key(row) + "=" + std::string(value);
}

std::vector<std::string> SplitSettingsText(std::string_view bytes) {
  size_t zero = bytes.find('\0');
  if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

Status LoadSettings(const std::string& path, SettingsGrid* grid) {
  File f(OpenFile(path, "rb"));
  if (!f) return Status::FromErrno(path, errno);
  // Read up to the first zero byte only: it ends the text, and a file such as a link to a
  // device may give zero bytes without end.
  std::string bytes;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
    const char* zero = static_cast<const char*>(std::memchr(chunk, '\0', n));
    bytes.append(chunk, zero ? static_cast<size_t>(zero - chunk) : n);
    if (zero) break;
  }
  if (std::ferror(f.get())) return Status::FromErrno(path, errno);
  grid->Lines = SplitSettingsText(bytes);
  while (grid->Lines.size() < kSettingsRowCount)
    grid->Lines.push_back(SettingsKey(grid->Lines.size()) + "=");
  return Status::Ok();
}

Status SaveSettings(const std::string& path, const SettingsGrid& grid) {
  // An existing settings file is replaced only once its new text is whole on the disk: the
  // text goes to a file beside it first, which then takes its place, so a full disk leaves
  // the old settings as they were. Anything else (no file yet, a link, a device), and a
  // folder that takes no new file beside it, is written in place, as it stands.
  std::error_code ignored;
  const std::filesystem::path target = PathOf(path);
  bool created = false;
  if (std::filesystem::symlink_status(target, ignored).type() ==
      std::filesystem::file_type::regular) {
    const std::string beside = path + std::string(kSettingsSaveSuffix);
    Status s = WriteSettingsText(beside, path, grid, &created);
    if (created) {
      std::error_code renamed;
      if (s.ok()) std::filesystem::rename(PathOf(beside), target, renamed);
      if (renamed) s = Status::FromErrorCode(path, renamed);
      if (!s.ok()) std::filesystem::remove(PathOf(beside), ignored);
      return s;
    }
  }
  return WriteSettingsText(path, path, grid, &created);
}

SettingsGrid DefaultSettings(const std::string& exeDir) {
  SettingsGrid grid;
  grid.SetValue(kAmaDirRow, kDefaultAmaDir);
  grid.SetValue(kDestDirRow, SettingsTextFromPath(exeDir));
  grid.SetValue(kDelimiterRow, ",");
  grid.SetValue(kNullTextRow, "");
  return grid;
}

void ApplySettings(const SettingsGrid& grid, RunState& state) {
  std::string ama = grid.Value(kAmaDirRow);
  state.Settings.AmaDir = ama.empty() ? std::string(kDefaultAmaDir) : PathFromSettingsText(ama);
  std::string dest = grid.Value(kDestDirRow);
  state.Settings.DestDir = dest.empty() ? state.Settings.ExeDir : PathFromSettingsText(dest);
  std::string delimiter = grid.Value(kDelimiterRow);
  state.Settings.Delimiter = delimiter.empty() ? ',' : delimiter[0] == 't' ? '\t' : delimiter[0];
  state.Settings.NullText = grid.Value(kNullTextRow);
}

SettingsPlaces SystemSettingsPlaces() {
  SettingsPlaces places;
  places.FileExists = PathExists;
  const char* readOnly = std::getenv("TARVIK_PROGRAM_FOLDER_READONLY");
  if (readOnly && readOnly[0] != '\0') {
    places.FolderWritable = [](const std::string&) { return false; };
  } else {
    places.FolderWritable = FolderWritable;
  }
  places.UserFolder = UserSettingsFolder();
  return places;
}

std::string StartupSettingsPath(const std::string& exeDir, const SettingsPlaces& places) {
  const std::string beside = exeDir + std::string(kSettingsFileName);
  if (places.UserFolder.empty() || places.FileExists(beside) || places.FolderWritable(exeDir)) {
    return beside;
  }
  return places.UserFolder + std::string(kSettingsFileName);
}

bool LoadStartupSettings(RunState& state, SettingsGrid* grid, Ui& ui) {
  if (state.Settings.SettingsPath.empty()) {
    state.Settings.SettingsPath =
        StartupSettingsPath(state.Settings.ExeDir, SystemSettingsPlaces());
    // The user's own settings folder may not exist yet; a failure here shows when the
    // defaults cannot be written.
    if (state.Settings.SettingsPath != state.Settings.ExeDir + std::string(kSettingsFileName)) {
      CreateFolders(FolderOf(state.Settings.SettingsPath));
    }
  }
  if (!LoadSettings(state.Settings.SettingsPath, grid).ok()) {
    *grid = DefaultSettings(state.Settings.ExeDir);
    Status s = SaveSettings(state.Settings.SettingsPath, *grid);
    if (s.ok()) s = LoadSettings(state.Settings.SettingsPath, grid);
    if (!s.ok()) {
      grid->Lines.clear();
      ui.ShowError(s.message());
      return false;
    }
  }
  ApplySettings(*grid, state);
  return true;
}

bool ChooseAmaFolder(RunState& state, SettingsGrid* grid, Ui& ui) {
  return ChooseFolder(state, grid, ui, kAmaDirRow, &SettingsInForce::AmaDir);
}

bool ChooseDestFolder(RunState& state, SettingsGrid* grid, Ui& ui) {
  return ChooseFolder(state, grid, ui, kDestDirRow, &SettingsInForce::DestDir);
}

bool SaveAndApplySettings(RunState& state, SettingsGrid* grid, Ui& ui) {
  if (!SaveAndReload(state, grid, ui)) return false;
  ApplySettings(*grid, state);
  return true;
}

}  // namespace tarvik
