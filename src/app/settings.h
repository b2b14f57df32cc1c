// Sorvel.ini, the settings file in the program's folder, and the settings in force derived
// from it. The file is CP1251 text, one "key=value" line per row of the settings grid:
//   row 1  "Путь к файлам *.ама"       folder of the AMA files      -> AmaDir
//   row 2  "Путь к папке назначения"   destination folder           -> DestDir
//   row 3  "Разделитель (t-tab)"       field delimiter, "t" is TAB  -> Delimiter
//   row 4  "Символ NULL"               text of an absent element    -> NullText
// Rows are taken by position; keys are only shown. Lines past the fourth are kept.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace tarvik {

struct RunState;
class Ui;

// Row indexes of the settings grid (0 is the file's first line).
inline constexpr size_t kAmaDirRow = 0;
inline constexpr size_t kDestDirRow = 1;
inline constexpr size_t kDelimiterRow = 2;
inline constexpr size_t kNullTextRow = 3;
inline constexpr size_t kSettingsRowCount = 4;

// The default AMA folder, used for an empty row 1.
inline constexpr std::string_view kDefaultAmaDir = "T:\\transfer\\";

// The settings file's name in the program's folder.
inline constexpr std::string_view kSettingsFileName = "Sorvel.ini";

// The key of row `row` (0 to 3), as the CP1251 bytes written to the file.
std::string SettingsKey(size_t row);

// The rows of the settings grid (ValueListEditor1): each line of the file as its bytes,
// without its line end. Keys and values are CP1251: a window shows them through
// Cp1251ToUtf8 and stores what the user typed through Utf8ToCp1251.
struct SettingsGrid {
  std::vector<std::string> Lines;

  // The text before the first "=" of row `row` ("" when the line holds no "=", or for a row
  // the grid lacks).
  std::string Key(size_t row) const;
  // The text after the first "=", the whole line when it holds no "=", "" for a missing row.
  std::string Value(size_t row) const;
  // Rewrites row `row` as its key, "=" and `value`. Missing rows up to it are added first,
  // each as its own key and "=" (rows past the fourth with no key).
  void SetValue(size_t row, std::string_view value);
};

// Splits a settings file's bytes into lines: a line ends at CR LF, a lone CR or a lone LF;
// a zero byte ends the text; a final line end adds no empty line.
std::vector<std::string> SplitSettingsText(std::string_view bytes);

// Reads the file at `path` into `grid` (replacing its rows). Rows that the file lacks up to
// the fourth are added with their keys and empty values, so the grid always shows all four.
// A missing or unreadable file is an error with the system's text; `grid` is then unchanged.
Status LoadSettings(const std::string& path, SettingsGrid* grid);

// The file beside an existing settings file that takes the new text first when it is saved.
inline constexpr std::string_view kSettingsSaveSuffix = ".new";

// Writes every row of `grid` to `path`, each line ended by CR LF, creating or replacing the
// file whole. An existing regular file is replaced only by the whole new text: on an error
// (which carries the system's text) it keeps its old text. A missing file, a link, a device,
// or a file in a folder that takes no new file beside it, is written in place and may then
// be missing or cut short.
Status SaveSettings(const std::string& path, const SettingsGrid& grid);

// The grid of a first start: "T:\transfer\", `exeDir`, "," and an empty NULL text.
SettingsGrid DefaultSettings(const std::string& exeDir);

// Derives AmaDir, DestDir, Delimiter and NullText from rows 1 to 4: an empty AMA folder gives
// "T:\transfer\", an empty destination ExeDir; the delimiter is the first byte of row 3 ("t"
// gives TAB, an empty value ","); the NULL text is row 4 whole. Folders are turned from the
// file's CP1251 into this system's paths.
void ApplySettings(const SettingsGrid& grid, RunState& state);

// What decides where Sorvel.ini is when nothing (--settings) names it.
struct SettingsPlaces {
  std::function<bool(const std::string& path)> FileExists;
  std::function<bool(const std::string& folder)> FolderWritable;
  std::string UserFolder;  // with its final separator; "" when there is none
};

// The computer's: the file system and UserSettingsFolder(). With the environment variable
// TARVIK_PROGRAM_FOLDER_READONLY set (not empty) the program's folder counts as one that
// cannot be written, as for an installed program: the tests run as root, who can write
// everywhere.
SettingsPlaces SystemSettingsPlaces();

// Sorvel.ini beside the program (`exeDir` + "Sorvel.ini") when it is there or the folder can
// be written (a portable copy); else UserFolder + "Sorvel.ini" (an installed program, whose
// folder its users cannot write); beside the program when there is no user folder either.
std::string StartupSettingsPath(const std::string& exeDir, const SettingsPlaces& places);

// The settings half of FormShow (the front end has set its date picker to yesterday before):
// forms SettingsPath by StartupSettingsPath unless the front end set it already (creating
// the user's settings folder when it is the one chosen), loads the
// grid, writes the defaults when it cannot be loaded and loads them again, then applies it.
// When the file can neither be loaded nor written the error box is shown, nothing is applied
// and the result is false: the command-line half must then be skipped.
bool LoadStartupSettings(RunState& state, SettingsGrid* grid, Ui& ui);

// AmaPachSaveExecute and DistSaveExecute: runs the open-file dialog; for a chosen file its
// folder (with its final separator) becomes AmaDir (DestDir) and the value of row 1 (row 2);
// then the grid is saved and loaded again. Nothing else is derived again. A cancelled dialog
// changes nothing. An error while saving or loading is shown in the error box and ends the
// action (the folder is in force and in the grid already). True when the file was saved and
// loaded again.
bool ChooseAmaFolder(RunState& state, SettingsGrid* grid, Ui& ui);
bool ChooseDestFolder(RunState& state, SettingsGrid* grid, Ui& ui);

// ConfSaveExecute: saves the grid as the user left it, loads it again and applies it. An
// error while saving or loading is shown in the error box and the grid is not applied;
// the result is then false.
bool SaveAndApplySettings(RunState& state, SettingsGrid* grid, Ui& ui);

}  // namespace tarvik
