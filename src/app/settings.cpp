#include "app/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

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

bool IsUtf8(const SettingsGrid& grid) { return grid.Encoding == SettingsEncoding::kUtf8; }

// Text as the lines of `grid` hold it, and back.
std::string TextOf(const SettingsGrid& grid, std::string_view bytes) {
  return IsUtf8(grid) ? std::string(bytes) : Cp1251ToUtf8(bytes);
}
std::string BytesOf(const SettingsGrid& grid, std::string_view text) {
  return IsUtf8(grid) ? std::string(text) : Utf8ToCp1251(text);
}

// The key of row `row` in the grid's encoding ("" past the fourth row).
std::string KeyBytes(const SettingsGrid& grid, size_t row) {
  return row < kSettingsRowCount ? BytesOf(grid, kKeys[row]) : std::string();
}

// Row `row`'s value as CP1251 bytes, the output's own encoding.
std::string Cp1251Value(const SettingsGrid& grid, size_t row) {
  return IsUtf8(grid) ? Utf8ToCp1251(grid.Value(row)) : grid.Value(row);
}

#ifdef _WIN32
constexpr std::string_view kNoUserFolder =
    ": no folder for the user's settings (the environment sets no APPDATA)";
#else
constexpr std::string_view kNoUserFolder =
    ": no folder for the user's settings (the environment sets neither XDG_CONFIG_HOME nor HOME)";
#endif
// After the system's text of a settings file that was missing and could not be made.
constexpr std::string_view kNotMadeWithDefaults =
    " (the settings file is not there, and it could not be made with the default settings)";

// Saves the grid and loads it again; an error is shown in the error box. While the shared
// settings are in force and this process may not write them, the user's own file takes
// the save, and is the settings file from then on.
bool SaveAndReload(RunState& state, SettingsGrid* grid, Ui& ui) {
  SettingsInForce& settings = state.Settings;
  if (!settings.UserSettingsPath.empty() && !CanWriteFile(settings.SettingsPath).ok()) {
    settings.SettingsPath = std::exchange(settings.UserSettingsPath, std::string());
    // A failure here shows when the file cannot be written.
    CreateFolders(FolderOf(settings.SettingsPath));
  }
  Status s = SaveSettings(settings.SettingsPath, *grid);
  if (s.ok()) s = LoadSettings(settings.SettingsPath, grid);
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
  grid->SetValueText(row, folder);
  return SaveAndReload(state, grid, ui);
}

// Writes `text` into `f` and closes it; a null `f` is a file that could not be opened, with
// errno telling why. Errors name `shownPath`.
Status WriteAndClose(File f, std::string_view text, const std::string& shownPath) {
  if (!f) return Status::FromErrno(shownPath, errno);
  if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size())
    return Status::FromErrno(shownPath, errno);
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

std::string SettingsGrid::KeyText(size_t row) const { return TextOf(*this, Key(row)); }

std::string SettingsGrid::ValueText(size_t row) const { return TextOf(*this, Value(row)); }

void SettingsGrid::SetValueText(size_t row, std::string_view value) {
  if (!IsUtf8(*this) && !FitsCp1251(value)) {
    for (std::string& line : Lines) line = Cp1251ToUtf8(line);
    Encoding = SettingsEncoding::kUtf8;
  }
  while (Lines.size() <= row) Lines.push_back(KeyBytes(*this, Lines.size()) + "=");
  Lines[row] = Key(row) + "=" + BytesOf(*this, value);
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
  std::string_view text(bytes);
  grid->Encoding =
      text.starts_with(kUtf8ByteOrderMark) ? SettingsEncoding::kUtf8 : SettingsEncoding::kCp1251;
  if (IsUtf8(*grid)) text.remove_prefix(kUtf8ByteOrderMark.size());
  grid->Lines = SplitSettingsText(text);
  while (grid->Lines.size() < kSettingsRowCount)
    grid->Lines.push_back(KeyBytes(*grid, grid->Lines.size()) + "=");
  return Status::Ok();
}

std::string SettingsFileText(const SettingsGrid& grid) {
  std::string text = IsUtf8(grid) ? std::string(kUtf8ByteOrderMark) : std::string();
  for (const std::string& line : grid.Lines) text += line + "\r\n";
  return text;
}

Status SaveSettings(const std::string& path, const SettingsGrid& grid) {
  // An existing settings file is replaced only once its new text is whole on the disk: the
  // text goes to a file beside it first, which takes over its owner and permissions and then
  // its place, so a full disk leaves the old settings as they were. Anything else (no file
  // yet, a link, a device), a folder that takes no new file beside it, and a file whose
  // owner the new one cannot be given, is written in place, as it stands.
  const std::string text = SettingsFileText(grid);
  std::error_code ignored;
  if (std::filesystem::symlink_status(PathOf(path), ignored).type() ==
      std::filesystem::file_type::regular) {
    // Renaming over a file needs only the folder's permission, not the file's.
    Status allowed = CanWriteFile(path);
    if (!allowed.ok()) return allowed;
    const std::string beside = path + std::string(kSettingsSaveSuffix);
    File f(OpenFile(beside, "wb"));
    if (f && TakeOwnerAndMode(f.get(), path).ok()) {
      Status s = WriteAndClose(std::move(f), text, path);
      if (s.ok()) s = ReplaceWith(path, beside);
      if (!s.ok()) std::filesystem::remove(PathOf(beside), ignored);
      return s;
    }
    if (f) {
      f.reset();
      std::filesystem::remove(PathOf(beside), ignored);
    }
  }
  return WriteAndClose(File(OpenFile(path, "wb")), text, path);
}

SettingsGrid DefaultSettings(const std::string& destDir) {
  SettingsGrid grid;
  grid.SetValueText(kAmaDirRow, kDefaultAmaDir);
  grid.SetValueText(kDestDirRow, destDir);
  grid.SetValueText(kDelimiterRow, ",");
  grid.SetValueText(kNullTextRow, "");
  return grid;
}

void ApplySettings(const SettingsGrid& grid, RunState& state) {
  SettingsInForce& settings = state.Settings;
  settings.AmaDir =
      grid.Value(kAmaDirRow).empty() ? std::string(kDefaultAmaDir) : grid.ValueText(kAmaDirRow);
  settings.DestDir =
      grid.Value(kDestDirRow).empty() ? settings.DefaultDestDir : grid.ValueText(kDestDirRow);
  const std::string delimiter = Cp1251Value(grid, kDelimiterRow);
  settings.Delimiter = delimiter.empty() ? ',' : delimiter[0] == 't' ? '\t' : delimiter[0];
  settings.NullText = Cp1251Value(grid, kNullTextRow);
}

SettingsPlaces SystemSettingsPlaces(const std::string& exeDir) {
  SettingsPlaces places;
  places.SystemProgramFolder = IsSystemProgramFolder(exeDir);
  places.FileExists = PathExists;
  places.FolderWritable = FolderWritable;
  places.UserFolder = UserSettingsFolder();
  places.DataFolder = UserDataFolder();
  places.SystemFolder = SystemSettingsFolder();
  return places;
}

SettingsLocation LocateSettings(const std::string& exeDir, const SettingsPlaces& places) {
  const std::string name(kSettingsFileName);
  if (!places.SystemProgramFolder &&
      (places.UserFolder.empty() || places.FileExists(exeDir + name) ||
       places.FolderWritable(exeDir))) {
    return SettingsLocation{.Path = exeDir + name, .DefaultDestDir = exeDir};
  }
  SettingsLocation installed{.DefaultDestDir = places.DataFolder};
  const std::string user = places.UserFolder.empty() ? std::string() : places.UserFolder + name;
  const std::string shared =
      places.SystemFolder.empty() ? std::string() : places.SystemFolder + name;
  if ((user.empty() || !places.FileExists(user)) && !shared.empty() && places.FileExists(shared)) {
    installed.Path = shared;
    installed.UserPath = user;
  } else {
    installed.Path = user;
    installed.InUserFolder = !user.empty();
  }
  return installed;
}

bool LoadStartupSettings(RunState& state, SettingsGrid* grid, Ui& ui) {
  return LoadStartupSettings(state, grid, ui, SystemSettingsPlaces(state.Settings.ExeDir));
}

bool LoadStartupSettings(RunState& state, SettingsGrid* grid, Ui& ui,
                         const SettingsPlaces& places) {
  SettingsInForce& settings = state.Settings;
  const SettingsLocation location = LocateSettings(settings.ExeDir, places);
  settings.DefaultDestDir = location.DefaultDestDir;
  settings.NoDefaultDestDir = location.DefaultDestDir.empty();
  bool inUserFolder = false;
  if (settings.SettingsPath.empty()) {
    if (location.Path.empty()) {
      grid->Lines.clear();
      ui.ShowError(std::string(kSettingsFileName) + std::string(kNoUserFolder));
      return false;
    }
    settings.SettingsPath = location.Path;
    settings.UserSettingsPath = location.UserPath;
    inUserFolder = location.InUserFolder;
  }
  Status loaded = LoadSettings(settings.SettingsPath, grid);
  if (!loaded.ok()) {
    // A file that is there but cannot be read holds settings of its own: the defaults must
    // not take its place. Only a missing one gets them.
    if (loaded.kind() != Status::Kind::kNotFound) {
      grid->Lines.clear();
      ui.ShowError(loaded.message());
      return false;
    }
    // The user's own settings folder may not exist yet; a failure here shows when the
    // defaults cannot be written.
    if (inUserFolder) CreateFolders(FolderOf(settings.SettingsPath));
    *grid = DefaultSettings(settings.DefaultDestDir);
    Status s = SaveSettings(settings.SettingsPath, *grid);
    if (!s.ok()) {
      // The system's text alone ("Permission denied") would not say that the file is missing,
      // which is what a mistyped --settings most often means.
      grid->Lines.clear();
      ui.ShowError(s.message() + std::string(kNotMadeWithDefaults));
      return false;
    }
    s = LoadSettings(settings.SettingsPath, grid);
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
