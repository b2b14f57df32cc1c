#include "load/batch_load.h"

#include <cstdio>
#include <memory>

#include "export/convert.h"
#include "export/output_name.h"
#include "export/run_state.h"
#include "load/ledger.h"
#include "load/load_guard.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/ui.h"

namespace tarvik {
namespace {

// YYYYMMDD, as a day's files carry it in their names.
std::string DayText(Date day) {
  char text[32];
  std::snprintf(text, sizeof text, "%d%02d%02d", day.Year, day.Month, day.Day);
  return text;
}

// Creates DestDir + "error.txt" afresh with the one line of a day without files, holding the
// output lock meanwhile, so that runs for other days at once leave one run's line. When this
// load's own lines went into that very file ("-n error"), the line is appended instead: the
// file is not made afresh over them.
Status WriteErrorFile(RunState& state, Ui& ui, const std::string& shortDate) {
  const std::string path = state.Settings.DestDir + "error.txt";
  std::unique_ptr<OutputSink> sink;
  Status s = state.Seams.Output->OpenForAppend(path, &sink);
  if (!s.ok()) return s;
  bool waited = false;
  s = LockOutputFile(*sink, path, state, ui, &waited);
  // Stopped while waiting (the window is being closed): the other run keeps the file.
  if (s.ok() && state.StopRequested) return sink->Close();
  // The load's output name is settled by each of its runs; LineCounter above 1 means one
  // of them wrote lines.
  const bool holdsLoadsLines = state.Counting.LineCounter > 1 && OutputPath(state) == path;
  const int64_t start = holdsLoadsLines ? sink->InitialSize() : 0;
  if (s.ok() && !holdsLoadsLines) s = sink->Truncate(0);
  if (s.ok()) {
    const std::string line = Utf8ToCp1251(NotFoundLine(shortDate)) + "\r\n";
    size_t written = 0;
    s = sink->Write(line.data(), line.size(), &written);
    // No part of a line is left behind (best effort: the disk may refuse this too).
    if (!s.ok() && written > 0) sink->Truncate(start);
  }
  Status closed = sink->Close();
  return s.ok() ? closed : s;
}

// Reads the entry at `path` whole into a fresh DataBuffer, reading at most `size` bytes.
// An error when it cannot be opened or read; nothing is then in DataBuffer.
Status ReadEntry(RunState& state, const std::string& path, int64_t size) {
  std::unique_ptr<ReadOnlyFile> file;
  Status s = ReadOnlyFile::Open(path, &file);
  if (!s.ok()) return s;
  std::unique_ptr<uint8_t[]> buffer;
  int64_t got = 0;
  s = ReadDataBuffer(*file, path, size, &buffer, &got, state.Seams.Jobs);
  if (!s.ok()) return s;
  state.Decoding.DataBuffer = std::move(buffer);
  state.Decoding.DataSize = static_cast<int32_t>(got);
  state.Counting.DataPath = path;
  return Status::Ok();
}

}  // namespace

bool LoadUnderWay(const RunState& state) { return state.LoadRunning; }

void MakeDefaultDestination(const RunState& state) {
  const SettingsInForce& settings = state.Settings;
  if (!settings.DefaultDestDir.empty() && settings.DestDir == settings.DefaultDestDir &&
      settings.DefaultDestDir != settings.ExeDir) {
    CreateFolders(settings.DefaultDestDir);
  }
}

std::string DaySearchMask(const RunState& state, Date day) {
  return state.Switches.AllFilesMode ? std::string("*.ama") : '*' + DayText(day) + "*.ama";
}

std::string NotFoundMessage(const std::string& shortDate) {
  return "Файлы за " + shortDate + " не найдены!";
}

std::string NotFoundLine(const std::string& shortDate) {
  return "files for " + shortDate + " are not found";
}

std::string SizeMismatchMessage(int64_t foundBytes, int64_t loadedBytes) {
  return "Ошибка!\rНайдено:" + std::to_string(foundBytes) + "байт.\rЗагружено: " +
         std::to_string(loadedBytes) + "байт.";
}

std::string LoadedCaption(int64_t lines) {
  return "Загружено: " + std::to_string(lines) + " записей.";
}

std::string TooBigMessage(const std::string& path, int64_t size) {
  return "Файл " + path + " слишком велик (" + std::to_string(size) +
         " байт) и не загружен.";
}

Status LoadDay(RunState& state, Ui& ui, const std::string& folder, Date day,
               LoadResult* result) {
  BusyCursor busy(ui);
  MessageContext context(ui, day);
  ui.SetProgressMax(100);
  ui.SetProgressPosition(0);
  const std::string shortDate = ui.ShortDateText(day);
  ui.SetCaption(state.Switches.AllFilesMode
                    ? "Поиск и загрузка файлов. Ожидайте..."
                    : "Поиск и загрузка файлов за " + shortDate + ". Ожидайте...");
  const SearchPattern pattern = SplitSearchPattern(folder + DaySearchMask(state, day));

  // First pass: the day's bytes, for the progress bar and the final check.
  int64_t foundBytes = 0;
  Status folderError;
  for (const DirEntry& entry : SearchDirectory(pattern, &folderError)) {
    foundBytes += entry.Size;
    ui.SetProgressMax(foundBytes);
    ui.ProcessPendingEvents();
  }
  // A folder that is not there reads as a day without files; the note says which it is.
  if (!folderError.ok()) {
    result->FolderUnreadable = true;
    ui.ShowNote(folderError.message());
  }
  // Stopped during the search: the day is not loaded, and not reported as missing.
  if (state.StopRequested) return Status::Ok();
  if (foundBytes == 0) {
    if (state.Switches.ErrorFileMode) {
      Status s = WriteErrorFile(state, ui, shortDate);
      if (!s.ok()) return s;
      result->ErrorFileWritten = !state.StopRequested;
    } else {
      ui.ShowMessage(NotFoundMessage(shortDate));
    }
    return Status::Ok();
  }

  // Second pass: each entry read whole and converted, in name order. Entries are opened in
  // the folder the search looked in, whatever the folder text ended with.
  const int32_t linesBefore = state.Counting.LineCounter;
  int64_t loadedBytes = 0;
  int64_t skippedBytes = 0;  // files too big to convert, reported one by one
  std::vector<std::string> notRead;  // why each file that could not be read was not
  for (const DirEntry& entry : SearchDirectory(pattern)) {
    if (state.StopRequested) break;
    const std::string path = pattern.Folder + entry.Name;
    MessageContext fileContext(ui, day, path);
    if (entry.Size > kMaxDataSize) {
      ui.ShowMessage(TooBigMessage(path, entry.Size));
      ReportUnconverted(state, path, entry.Size, TooBigMessage(path, entry.Size));
      skippedBytes += entry.Size;
    } else if (Status read = ReadEntry(state, path, entry.Size); read.ok()) {
      BufferRelease release(state);
      Status s = ConvertRecorded(state, ui, result);
      if (!s.ok()) {
        result->LinesWritten += state.Counting.LineCounter - linesBefore;
        return s;
      }
      loadedBytes += state.Decoding.DataSize;
    } else {
      // Not converted: the day ends with the size mismatch box; the report says why. A
      // folder that the mask matches holds no records: the day misses nothing by it.
      ReportUnconverted(state, path, entry.Size, read.message());
      if (!entry.IsFolder) {
        ++result->FilesNotRead;
        notRead.push_back(read.message());
      }
    }
    ui.SetProgressPosition(loadedBytes + skippedBytes);
    ui.ProcessPendingEvents();
  }
  result->LinesWritten += state.Counting.LineCounter - linesBefore;
  // A stopped day has files left unread: that is no size mismatch.
  if (state.StopRequested) return Status::Ok();
  if (loadedBytes != foundBytes - skippedBytes) {
    ui.ShowMessage(SizeMismatchMessage(foundBytes - skippedBytes, loadedBytes));
    for (const std::string& why : notRead) ui.ShowNote(why);
  }
  ui.SetProgressPosition(0);
  return Status::Ok();
}

LoadResult AmaLoadAll(RunState& state, Ui& ui) {
  LoadResult result;
  LoadGuard guard(state);
  if (!guard.acquired()) return result;
  result.Started = true;

  if (state.Settings.AmaDir.empty()) {
    ui.ShowMessage(kNoAmaFolderMessage);
    ui.SetDayCount(1);
    return result;
  }
  MakeDefaultDestination(state);
  const Date start = ui.StartDate();
  const int days = ui.DayCount();
  ui.SetCaption("Идет загрузка файлов. Ожидайте...");
  state.Counting.OutputBaseName = BatchName(start, days);
  ResetRunCounters(state);
  Date day = start;
  for (int i = 0; i < days && !state.StopRequested; ++i, day = AddDays(day, 1)) {
    Status s = LoadDay(state, ui, state.Settings.AmaDir, day, &result);
    if (!s.ok()) {
      ui.ShowError(s.message());
      result.Error = s;
      return result;
    }
  }
  ui.SetCaption(LoadedCaption(result.LinesWritten));
  ui.SetDayCount(1);
  return result;
}

}  // namespace tarvik
