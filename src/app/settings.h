// Sorvel.ini, the settings file, and the settings in force derived from it. The file is
// CP1251 text (UTF-8 when it starts with a byte order mark), one "key=value" line per row of
// the settings grid:
//   row 1  "Путь к файлам *.ама"       folder of the AMA files      -> AmaDir
//   row 2  "Путь к папке назначения"   destination folder           -> DestDir
//   row 3  "Разделитель (t-tab)"       field delimiter, "t" is TAB  -> Delimiter
//   row 4  "Символ NULL"               text of an absent element    -> NullText
// Rows are taken by position; keys are only shown. Lines past the fourth are kept.
// Where the file is: beside a portable copy of the program; for an installed one (see
// LocateSettings) the user's own file, else the one shared by every user of the computer.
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

// The settings file's name, in whichever folder it is kept.
inline constexpr std::string_view kSettingsFileName = "Sorvel.ini";

// The key of row `row` (0 to 3), as the CP1251 bytes written to the file.
std::string SettingsKey(size_t row);

// The encoding of a settings file. CP1251 is the file's own; a file that starts with the UTF-8
// byte order mark (EF BB BF) is UTF-8, and so is one saved with a text that CP1251 cannot hold
// (a folder named "café"). A file keeps its encoding when it is saved again.
enum class SettingsEncoding { kCp1251, kUtf8 };

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The rows of the settings grid (ValueListEditor1): each line of the file as its bytes in the
// file's encoding, without its line end (and without the byte order mark). A window shows and
// takes the rows' texts through KeyText, ValueText and SetValueText, which are UTF-8.
struct SettingsGrid {
  std::vector<std::string> Lines;
  SettingsEncoding Encoding = SettingsEncoding::kCp1251;

  // The bytes before the first "=" of row `row` ("" when the line holds no "=", or for a row
  // the grid lacks).
  std::string Key(size_t row) const;
  // The bytes after the first "=", the whole line when it holds no "=", "" for a missing row.
  std::string Value(size_t row) const;
  // Key and Value as UTF-8 text.
  std::string KeyText(size_t row) const;
  std::string ValueText(size_t row) const;
  // Rewrites row `row` as its key, "=" and the UTF-8 text `value`. Missing rows up to it are
  // added first, each as its own key and "=" (rows past the fourth with no key). A CP1251 grid
  // keeps every other line's bytes; when `value` holds a character that CP1251 lacks, the
  // whole grid becomes UTF-8 first, so that nothing of it is lost.
  void SetValueText(size_t row, std::string_view value);
};

// Splits a settings file's bytes into lines: a line ends at CR LF, a lone CR or a lone LF;
// a zero byte ends the text; a final line end adds no empty line.
std::vector<std::string> SplitSettingsText(std::string_view bytes);

// Reads the file at `path` into `grid` (replacing its rows and its encoding). Rows that the
// file lacks up to the fourth are added with their keys and empty values, so the grid always
// shows all four. A missing or unreadable file is an error with the system's text; `grid` is
// then unchanged.
Status LoadSettings(const std::string& path, SettingsGrid* grid);

// The file beside an existing settings file that takes the new text first when it is saved.
inline constexpr std::string_view kSettingsSaveSuffix = ".new";

// The bytes of the file that `grid` saves: every row ended by CR LF, behind the byte order
// mark in a UTF-8 grid.
std::string SettingsFileText(const SettingsGrid& grid);

// Writes SettingsFileText(grid) to `path`, creating or replacing the file whole. An existing
// file that this process may not write is refused and left as it is. An existing regular
// file is replaced only by the whole new text, written beside it with its owner, group and
// permissions: on an error (which carries the system's text) it keeps its old text. A
// missing file, a link, a device, or a file that no file beside it can stand in for (the
// folder takes no new file, or its owner cannot be given to one) is written in place and
// may then be missing or cut short.
Status SaveSettings(const std::string& path, const SettingsGrid& grid);

// The grid of a first start: "T:\transfer\", `destDir`, "," and an empty NULL text.
SettingsGrid DefaultSettings(const std::string& destDir);

// Derives AmaDir, DestDir, Delimiter and NullText from rows 1 to 4: an empty AMA folder gives
// "T:\transfer\", an empty destination DefaultDestDir; the delimiter is the first byte of row 3
// ("t" gives TAB, an empty value ","); the NULL text is row 4 whole. Folders become this
// system's paths (UTF-8); the delimiter and the NULL text are CP1251 bytes, as the output is,
// whatever the file's encoding.
void ApplySettings(const SettingsGrid& grid, RunState& state);

// What decides where Sorvel.ini is when nothing (--settings) names it, and where the output
// goes by default.
struct SettingsPlaces {
  bool SystemProgramFolder = false;  // the program's folder is one (IsSystemProgramFolder)
  std::function<bool(const std::string& path)> FileExists;
  std::function<bool(const std::string& folder)> FolderWritable;
  std::string UserFolder;    // the user's settings folder, with its final separator; "" if none
  std::string DataFolder;    // the user's data folder, with its final separator; "" if none
  std::string SystemFolder;  // the folder of the settings of every user; "" if none
};

// The computer's: the file system, IsSystemProgramFolder(exeDir), UserSettingsFolder(),
// UserDataFolder() and SystemSettingsFolder().
SettingsPlaces SystemSettingsPlaces(const std::string& exeDir);

// Where the settings file of a start is, and the destination of an empty destination row.
struct SettingsLocation {
  std::string Path = {};            // "" when there is no place for it
  std::string UserPath = {};        // the user's own file while Path is the shared one, else ""
  bool InUserFolder = false;        // Path is the user's own file (its folder made when missing)
  std::string DefaultDestDir = {};  // "" when there is no place for it
};

// A portable copy (any folder but a system program folder) keeps Sorvel.ini and its output
// beside itself: `exeDir` + "Sorvel.ini" and `exeDir`. An installed copy never writes into its
// folder: its settings are the user's own file (UserFolder + "Sorvel.ini") when there is one,
// else the shared one (SystemFolder + "Sorvel.ini", read as the settings of every user, and
// written only by whoever may write it) when there is one, else the user's file, made with
// the defaults; its output goes into DataFolder. A portable copy whose folder cannot be
// written and holds no Sorvel.ini is treated as installed, as long as there is a user folder.
SettingsLocation LocateSettings(const std::string& exeDir, const SettingsPlaces& places);

// The settings half of FormShow (the front end has set its date picker to yesterday before):
// sets DefaultDestDir and, unless the front end set it already (--settings), SettingsPath by
// LocateSettings over `places` (the computer's by default), loads the grid, writes the
// defaults when the file is missing and loads them again, then applies it. When the file
// exists but cannot be read, or is missing and cannot be written either, the error box is
// shown, nothing is applied and the result is false: the command-line half must then be
// skipped.
bool LoadStartupSettings(RunState& state, SettingsGrid* grid, Ui& ui);
bool LoadStartupSettings(RunState& state, SettingsGrid* grid, Ui& ui, const SettingsPlaces& places);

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
// All three save into SettingsPath; while that is the shared file and this process may not
// write it, into the user's own file instead, which is then SettingsPath.
bool SaveAndApplySettings(RunState& state, SettingsGrid* grid, Ui& ui);

}  // namespace tarvik
