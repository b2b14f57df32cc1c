// The daily batch load: every AMA file of a range of days, found in AmaDir by the date in
// its name, converted into one output file for the range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "load/load_result.h"
#include "platform/calendar.h"

namespace tarvik {

struct RunState;
class Ui;

// True while a batch or single file load runs. The front ends read it to keep a second load
// from starting (the loads process window events, so a button can be clicked meanwhile); the
// loads themselves refuse to start while it is on.
bool LoadUnderWay(const RunState& state);

// Readies the destination in force before a load writes anything: an empty one where there
// is no default (NoDefaultDestDir) is an error (NoDestinationText), and the folder
// DefaultDestDir is made when it is the destination and not the program's own folder (the
// data folder of an installed program is made by the first load that writes into it); an
// error names the folder and the system's reason.
Status PrepareDestination(const RunState& state);

// The error of a load with no destination folder: the settings file `settingsPath` leaves
// it empty and the environment names no data folder of the user.
std::string NoDestinationText(const std::string& settingsPath);

// The batch load of SpeedButton1 and the start-up run. Reads the first day and the number of
// days from ui (StartDate, DayCount), names the output after them, converts each day with
// LoadDay, and sets the closing caption with the number of lines written. With an empty
// AmaDir only the "path not set" box is shown. The days spinner is set back to 1 afterwards,
// except when an error ended the batch: then the error box has been shown, the rest of the
// files and days skipped, and the result carries the error. A stop request (set from a
// window event meanwhile) ends the batch where it ends the conversion run (ConvertBuffer): no
// further file or day is started and no box shown for the day it ended in.
LoadResult AmaLoadAll(RunState& state, Ui& ui);

// Finds the files of `day` in `folder` (every "*.ama" file in AllFilesMode) and converts
// each; a day without data is reported by a box, or in "error.txt" in ErrorFileMode. Adds
// the lines written to result->LinesWritten; sets result->ErrorFileWritten. Returns the
// error that must end the batch (not shown yet), or Ok.
Status LoadDay(RunState& state, Ui& ui, const std::string& folder, Date day, LoadResult* result);

// The search mask of a day: "*" YYYYMMDD "*.ama", or "*.ama" in AllFilesMode.
std::string DaySearchMask(const RunState& state, Date day);

// The boxes and lines of the batch load, as shown.
inline constexpr std::string_view kNoAmaFolderMessage =
    "Не указан путь к файлам *.AMA\r(пункт меню ПАРАМЕТРЫ)";
std::string NotFoundMessage(const std::string& shortDate);
std::string NotFoundLine(const std::string& shortDate);  // error.txt's line, without CR LF
std::string SizeMismatchMessage(int64_t foundBytes, int64_t loadedBytes);
std::string LoadedCaption(int64_t lines);
std::string TooBigMessage(const std::string& path, int64_t size);

}  // namespace tarvik
