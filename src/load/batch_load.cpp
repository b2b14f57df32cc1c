#include "load/batch_load.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "export/convert.h"
#include "export/parallel_convert.h"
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

// Reads at most `size` bytes of the file `path` whole into a fresh buffer (ReadDataBuffer, in
// up to `threads` parts at once). An error when it cannot be opened or read.
Status ReadWhole(const std::string& path, int64_t size, int threads,
                 std::unique_ptr<uint8_t[]>* data, int64_t* got) {
  std::unique_ptr<ReadOnlyFile> file;
  Status s = ReadOnlyFile::Open(path, &file);
  if (!s.ok()) return s;
  return ReadDataBuffer(*file, path, size, data, got, threads);
}

// The entries of a day's second pass, each read whole into a fresh DataBuffer in its turn.
// With Jobs above 1 they are in flight (FilesInFlight): the workers read and decode the files
// after the one being written, and each is then converted in its turn as if it had been read
// only then.
class DayFiles {
 public:
  DayFiles(RunState& state, const std::string& folder, const std::vector<DirEntry>& entries)
      : state_(state), folder_(folder), entries_(entries) {
    size_t toRead = 0;
    for (const DirEntry& entry : entries) toRead += entry.Size <= kMaxDataSize;
    if (FilesInFlight::Worthwhile(state, toRead)) Start(0);
  }
  ~DayFiles() { state_.Threads.InFlight = nullptr; }
  DayFiles(const DayFiles&) = delete;
  DayFiles& operator=(const DayFiles&) = delete;

  // Reads entry `i` (at most its listed size) into DataBuffer, DataSize and DataPath. An error
  // when it cannot be opened or read; nothing is then in DataBuffer.
  Status Read(size_t i, Ui& ui) {
    const std::string path = folder_ + entries_[i].Name;
    // Lines composed with settings that were saved since (in the window, during the load)
    // are not this file's lines any more: the files from this one on are composed afresh.
    if (ahead_ && !ahead_->ComposesAs(state_)) Start(i);
    std::shared_ptr<uint8_t[]> data;
    int64_t got = 0;
    Status s;
    if (ahead_) {
      s = ahead_->Take(i - first_, ui, &data, &got);
    } else {
      std::unique_ptr<uint8_t[]> bytes;
      s = ReadWhole(path, entries_[i].Size, state_.Threads.Jobs, &bytes, &got);
      data = std::move(bytes);
    }
    if (!s.ok()) return s;
    state_.Decoding.DataBuffer = std::move(data);
    state_.Decoding.DataSize = static_cast<int32_t>(got);
    state_.Counting.DataPath = path;
    return Status::Ok();
  }

  // Ends the turn of entry `i`, converted or not.
  void Done(size_t i, Ui& ui) {
    if (ahead_) ahead_->Done(i - first_, ui);
  }

 private:
  // Puts the entries from `first` on in flight (those too big to convert are not read).
  void Start(size_t first) {
    state_.Threads.InFlight = nullptr;
    ahead_.reset();  // the workers serve one job at a time
    std::vector<FilesInFlight::Source> sources(entries_.size() - first);
    for (size_t i = first; i < entries_.size(); ++i) {
      FilesInFlight::Source& source = sources[i - first];
      source.Size = entries_[i].Size;
      if (source.Size > kMaxDataSize) continue;
      source.Read = [path = folder_ + entries_[i].Name, size = source.Size](
                        std::unique_ptr<uint8_t[]>* data, int64_t* got, int threads) {
        return ReadWhole(path, size, threads, data, got);
      };
    }
    ahead_ = std::make_unique<FilesInFlight>(state_, std::move(sources));
    first_ = first;
    state_.Threads.InFlight = ahead_.get();
  }

  RunState& state_;
  const std::string& folder_;
  const std::vector<DirEntry>& entries_;
  std::unique_ptr<FilesInFlight> ahead_;
  size_t first_ = 0;  // the entry that is the first file in flight
};

}  // namespace

bool LoadUnderWay(const RunState& state) { return state.LoadRunning; }

std::string NoDestinationText(const std::string& settingsPath) {
#ifdef _WIN32
  const std::string missing = "sets no LOCALAPPDATA";
#else
  const std::string missing = "sets neither XDG_DATA_HOME nor HOME";
#endif
  return "no destination folder: the destination row of " + settingsPath +
         " is empty, and the environment " + missing +
         ", which names the default one; set the destination in that row, or give -d FOLDER";
}

Status PrepareDestination(const RunState& state) {
  const SettingsInForce& settings = state.Settings;
  // Else the output, the ledger and error.txt would go into whatever folder the run was
  // started in.
  if (settings.DestDir.empty() && settings.NoDefaultDestDir)
    return Status::Error(Status::Kind::kNotFound, NoDestinationText(settings.SettingsPath));
  if (!settings.DefaultDestDir.empty() && settings.DestDir == settings.DefaultDestDir &&
      settings.DefaultDestDir != settings.ExeDir) {
    if (Status s = CreateFolders(settings.DefaultDestDir); !s.ok())
      return Status::Error(s.kind(), "the destination folder cannot be made: " + s.message());
  }
  return Status::Ok();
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
  {
    const std::vector<DirEntry> entries = SearchDirectory(pattern);
    DayFiles files(state, pattern.Folder, entries);
    for (size_t i = 0; i < entries.size(); ++i) {
      const DirEntry& entry = entries[i];
      if (state.StopRequested) break;
      const std::string path = pattern.Folder + entry.Name;
      MessageContext fileContext(ui, day, path);
      if (entry.Size > kMaxDataSize) {
        ui.ShowMessage(TooBigMessage(path, entry.Size));
        ReportUnconverted(state, path, entry.Size, TooBigMessage(path, entry.Size));
        skippedBytes += entry.Size;
      } else if (Status read = files.Read(i, ui); read.ok()) {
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
      files.Done(i, ui);
      ui.SetProgressPosition(loadedBytes + skippedBytes);
      ui.ProcessPendingEvents();
    }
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
  if (Status s = PrepareDestination(state); !s.ok()) {
    ui.ShowError(s.message());
    result.Error = s;
    return result;
  }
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
