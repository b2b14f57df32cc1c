// What a run remembers in the destination folder so that a run started again neither
// converts a file twice nor leaves a day out:
//
// The ledger, DestDir + "tarvik-ledger.tsv" (kept with --once): one line for every AMA file
// converted whole, appended after its output file was closed, of five fields separated by TABs
// and ended by LF:
//   hash    XXH3-128 of the file's bytes, 32 lowercase hex digits
//   size    the file's size in bytes
//   output  the output file's name inside the destination folder (05012026_1.txt)
//   time    when the line was written, UTC: 2026-01-06T02:00:05Z
//   file    the AMA file as the load named it
// A TAB, a line end or another control character and "%" in a name are written as "%" and
// two hex digits. A file whose hash, size and output stand on a line has been converted into
// that output: --once skips it. Lines that do not read so (the last line of a run that ended
// in the middle of writing it) are passed over.
//
// The days done, DestDir + "tarvik-since-last.tsv" (kept with --since-last): one line for
// every day that a catching-up run converted completely, in order: the day (YYYY-MM-DD), a
// TAB and the time as above. The last day done is the latest of them.
//
// Both are appended to under the same exclusive lock that output files are (LockOutputFile),
// so two runs sharing them never mix their lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "load/load_result.h"
#include "platform/calendar.h"
#include "platform/status.h"

namespace tarvik {

struct RunState;
class OutputSink;
class Ui;

inline constexpr std::string_view kLedgerFileName = "tarvik-ledger.tsv";
inline constexpr std::string_view kSinceLastFileName = "tarvik-since-last.tsv";

// The most days a catching-up run converts: a year, a leap year's day included.
inline constexpr int kMaxCatchUpDays = 366;

// XXH3-128 of `size` bytes at `data`, as 32 lowercase hex digits (high half first).
std::string ContentHash(const uint8_t* data, size_t size);

struct LedgerEntry {
  std::string Hash;
  int64_t Size = 0;
  std::string Output;  // the output file's name inside the destination folder
  std::string Time;
  std::string File;  // the AMA file
};

// The line of `entry`, ended by LF.
std::string LedgerLine(const LedgerEntry& entry);

// The time now, UTC: 2026-01-06T02:00:05Z.
std::string UtcTimeText();

// The latest day of a days-done file's `text`, or nothing when it names none.
std::optional<Date> LastDayDone(std::string_view text);

// The days a catching-up run converts, given the last day done (none: no run has caught up
// here yet) and yesterday: every day after the last one up to yesterday, at most
// kMaxCatchUpDays of them (the latest); yesterday alone the first time. `Count` is 0 when the
// last day done is yesterday or later; `LeftOut` counts the days older than the first.
struct CatchUpDays {
  Date First;
  int Count = 0;
  int64_t LeftOut = 0;
};
CatchUpDays DaysToCatchUp(std::optional<Date> lastDone, Date yesterday);

// What a load has read of a text file of the destination folder (the ledger), kept from one
// look to the next (RunState::Ledger): a look (LockedTextFile::Open) reads only the bytes
// appended since the last one, by this run or by another, instead of the whole file, which
// grows by a line a file. The lines are indexed by their first field, so that a look-up
// reads only the lines of its hash.
class LedgerView {
 public:
  explicit LedgerView(std::string path) : path_(std::move(path)) {}
  LedgerView(const LedgerView&) = delete;
  LedgerView& operator=(const LedgerView&) = delete;

  const std::string& Path() const { return path_; }
  // The file's text as it stood at the last look, with what this run appended since.
  const std::string& Text() const { return text_; }
  // The first line of Text() that shows a file of `hash` and `size` converted into `output`
  // (letter case ignored where the file system ignores it), or nothing.
  std::optional<LedgerEntry> Find(std::string_view hash, int64_t size,
                                  std::string_view output) const;
  // The bytes read from the file by all the looks so far.
  int64_t BytesRead() const { return bytesRead_; }

 private:
  friend class LockedTextFile;
  // Brings the text up to the file's end: reads from where the last look ended (and the few
  // bytes before, to see that the file is still the one read then); a file that was cut or
  // replaced meanwhile is read whole again.
  Status Look();
  // Bytes this run appended to the file (while it held it).
  void Appended(std::string_view bytes);
  // Indexes the lines that a line end completed since the last call.
  void IndexNewLines();

  std::string path_;
  std::string text_;
  int64_t bytesRead_ = 0;
  size_t indexed_ = 0;  // where the first line not yet indexed begins
  // Where each whole line begins, by the hash of its first field, in the order of the lines.
  std::unordered_multimap<size_t, size_t> lines_;
};

// A text file of the destination folder (the ledger, the days done) taken for this run alone,
// as an output file is, to be read and appended to. Always on the file system.
class LockedTextFile {
 public:
  // Opens `path` for appending, created when missing, and takes it (LockOutputFile, so the
  // wait is bounded as an output's), then reads it into `*view` (made afresh when it is null
  // or of another file): whole the first time, afterwards only what was appended since.
  static Status Open(const std::string& path, const RunState& state, Ui& ui,
                     std::unique_ptr<LockedTextFile>* file,
                     std::shared_ptr<LedgerView>* view);
  // The same with a view of its own, read whole.
  static Status Open(const std::string& path, const RunState& state, Ui& ui,
                     std::unique_ptr<LockedTextFile>* file);
  ~LockedTextFile();
  LockedTextFile(const LockedTextFile&) = delete;
  LockedTextFile& operator=(const LockedTextFile&) = delete;

  // The text as it stood when the file was taken, with what was appended since.
  const std::string& Text() const { return view_->Text(); }
  const LedgerView& View() const { return *view_; }
  // Appends `line` (ended by LF); when the text does not end with a line end (a run ended in
  // the middle of its line), a line end goes first, so that the torn line stays alone.
  Status Append(std::string_view line);
  // Writes nothing more and lets the file go.
  Status Close();

 private:
  LockedTextFile(std::unique_ptr<OutputSink> sink, std::shared_ptr<LedgerView> view);

  std::unique_ptr<OutputSink> sink_;
  std::shared_ptr<LedgerView> view_;
};

// Converts the file in DataBuffer (read by a load from DataPath) with ConvertBuffer. With the
// ledger kept (OnceMode), a file that the ledger shows converted into the same output is not
// converted again unless ForceMode is on: a note names it, the output and when, and the report
// gets a line marked "skipped"; a file converted whole gets its line in the ledger once its
// output is closed. The ledger is held from the look-up to its new line, so that two runs of
// the same day cannot both convert one file. Adds to result's FilesConverted, FilesSkipped and
// LineFailed; an error (the output's or the ledger's) ends the load.
Status ConvertRecorded(RunState& state, Ui& ui, LoadResult* result);

// The note of a file skipped because the ledger shows it converted into `output` (a path) at
// `time` already; the file itself is the message context.
std::string SkippedNote(const std::string& output, const std::string& time);

// The catching-up run of --since-last: every day after the last day done in the destination
// folder up to the day before `today` (DaysToCatchUp), each day as a batch of its own
// (DateStamp of the day + "_1", as the nightly run of that day names it) by LoadDay. A day
// converted completely (DayComplete) becomes the last day done, as long as every day before it
// in this run was; a day that was not is taken again by the next run (with --once without
// what it converted already). The days done are held from the look-up to the end, so that
// a second catching-up run for the destination waits and then finds the days done. Shows
// the closing caption with the lines written; `*days`, when given, is the number of days
// converted.
LoadResult CatchUpRun(RunState& state, Ui& ui, Date today, int* days = nullptr);

// Whether the day that `day` describes (one day's LoadResult) was converted completely: no
// error, its folder could be read, every file found was read and converted into whole lines
// or skipped as converted before. A day without files counts as complete: it was reported.
bool DayComplete(const LoadResult& day);

}  // namespace tarvik
