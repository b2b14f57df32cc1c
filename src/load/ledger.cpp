#include "load/ledger.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

// The Windows build compiles xxHash in from its header alone (TARVIK_XXHASH_INLINE), so the
// cross build needs no Windows library of it; elsewhere the system's library is linked.
#ifdef TARVIK_XXHASH_INLINE
#define XXH_INLINE_ALL
#endif
#include <xxhash.h>

#include "export/convert.h"
#include "export/output_name.h"
#include "export/run_state.h"
#include "load/batch_load.h"
#include "load/load_guard.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/ui.h"

namespace tarvik {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// A name as a field: control characters (TAB and line ends among them) and "%" as "%XX".
std::string FieldText(std::string_view name) {
  std::string field;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '%') {
      field += '%';
      field += kHex[b >> 4];
      field += kHex[b & 15];
    } else {
      field += c;
    }
  }
  return field;
}

bool SameOutput(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (kPathsIgnoreCase) {
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    }
    if (x != y) return false;
  }
  return true;
}

// The TAB-separated fields of one line.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

int64_t DaysFrom(Date from, Date to) {
  using namespace std::chrono;
  auto days = [](Date d) {
    return sys_days{year_month_day{year{d.Year}, month{static_cast<unsigned>(d.Month)},
                                   day{static_cast<unsigned>(d.Day)}}};
  };
  return (days(to) - days(from)).count();
}

}  // namespace

std::string ContentHash(const uint8_t* data, size_t size) {
  const XXH128_hash_t hash = XXH3_128bits(data, size);
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    text[15 - i] = kHex[(hash.high64 >> (4 * i)) & 15];
    text[31 - i] = kHex[(hash.low64 >> (4 * i)) & 15];
  }
  return text;
}

std::string LedgerLine(const LedgerEntry& entry) {
  return entry.Hash + '\t' + std::to_string(entry.Size) + '\t' + FieldText(entry.Output) + '\t' +
         entry.Time + '\t' + FieldText(entry.File) + '\n';
}

namespace {

// What a look-up in a ledger seeks: a line whose hash, size and output field are these.
struct LedgerKey {
  LedgerKey(std::string_view hash, int64_t size, std::string_view output)
      : Hash(hash), SizeText(std::to_string(size)), Size(size), Output(output),
        OutputField(FieldText(output)) {}
  std::string_view Hash;
  std::string SizeText;
  int64_t Size;
  std::string_view Output;
  std::string OutputField;
};

// The entry of the line of `text` that begins at `at`, when it is whole and shows `key`.
std::optional<LedgerEntry> EntryAt(std::string_view text, size_t at, const LedgerKey& key) {
  const size_t end = text.find('\n', at);
  if (end == std::string_view::npos) return std::nullopt;  // a line cut off: not written whole
  std::string_view line = text.substr(at, end - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::vector<std::string_view> f = Fields(line);
  if (f.size() < 5 || f[0] != key.Hash || f[1] != key.SizeText ||
      !SameOutput(f[2], key.OutputField))
    return std::nullopt;
  return LedgerEntry{std::string(f[0]), key.Size, std::string(key.Output), std::string(f[3]),
                     std::string(f[4])};
}

// The first field of the line that begins at `at` and ends at `end`.
std::string_view FirstField(std::string_view text, size_t at, size_t end) {
  std::string_view line = text.substr(at, end - at);
  return line.substr(0, line.find('\t'));
}

// Sets the position of `in` to `offset` bytes from the start.
bool SeekTo(std::FILE* in, int64_t offset) {
#ifdef _WIN32
  return ::_fseeki64(in, offset, SEEK_SET) == 0;
#else
  return ::fseeko(in, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// The bytes kept from the end of what a look read, compared at the next look to see that the
// file is still the one read then.
constexpr size_t kSeenTail = 64;

}  // namespace

std::optional<LedgerEntry> LedgerView::Find(std::string_view hash, int64_t size,
                                            std::string_view output) const {
  const LedgerKey key(hash, size, output);
  // The first line that shows the file: the candidates in the order of the lines.
  std::optional<LedgerEntry> first;
  size_t firstAt = SIZE_MAX;
  const auto [begin, end] = lines_.equal_range(std::hash<std::string_view>{}(hash));
  for (auto it = begin; it != end; ++it) {
    if (it->second >= firstAt) continue;
    if (std::optional<LedgerEntry> entry = EntryAt(text_, it->second, key)) {
      first = std::move(entry);
      firstAt = it->second;
    }
  }
  return first;
}

Status LedgerView::Look() {
  std::FILE* in = OpenFile(path_, "rb");
  if (!in) return Status::FromErrno(path_, errno);
  // The read begins a little before the end of the text seen; when those bytes are not the
  // same any more (or the file ends before them), the file was cut or replaced by hand, and
  // it is read whole.
  const size_t tail = std::min(kSeenTail, text_.size());
  size_t from = text_.size() - tail;
  std::string read;
  bool failed = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    read.clear();
    if (!SeekTo(in, static_cast<int64_t>(from))) {
      failed = true;
      break;
    }
    char chunk[64 << 10];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) read.append(chunk, n);
    bytesRead_ += static_cast<int64_t>(read.size());
    failed = std::ferror(in) != 0;
    if (failed || from == 0 || read.compare(0, tail, text_, from, tail) == 0) break;
    from = 0;  // cut or replaced: read whole
  }
  std::fclose(in);
  if (failed) {
    text_.clear();
    lines_.clear();
    indexed_ = 0;
    return Status::FromErrno(path_, EIO);
  }
  if (from == 0) {
    text_ = std::move(read);
    lines_.clear();
    indexed_ = 0;
  } else {
    text_.append(read, tail, std::string::npos);
  }
  IndexNewLines();
  return Status::Ok();
}

void LedgerView::Appended(std::string_view bytes) {
  text_ += bytes;
  IndexNewLines();
}

void LedgerView::IndexNewLines() {
  const std::string_view text = text_;
  for (size_t end; (end = text.find('\n', indexed_)) != std::string_view::npos;
       indexed_ = end + 1) {
    lines_.emplace(std::hash<std::string_view>{}(FirstField(text, indexed_, end)), indexed_);
  }
}

std::string UtcTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::optional<Date> LastDayDone(std::string_view text) {
  std::optional<Date> last;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A line cut off by a run that ended while writing it names no day done.
    if (end == std::string_view::npos || line.size() < 10) continue;
    Date day;
    const std::string first(line.substr(0, 10));
    if ((line.size() == 10 || line[10] == '\t' || line[10] == '\r') &&
        ParseIsoDate(first.c_str(), &day) && (!last || day > *last)) {
      last = day;
    }
  }
  return last;
}

CatchUpDays DaysToCatchUp(std::optional<Date> lastDone, Date yesterday) {
  CatchUpDays days;
  if (!lastDone) {
    days.First = yesterday;
    days.Count = 1;
    return days;
  }
  const int64_t missed = DaysFrom(*lastDone, yesterday);
  if (missed <= 0) {
    days.First = AddDays(*lastDone, 1);
    return days;
  }
  days.Count = static_cast<int>(std::min<int64_t>(missed, kMaxCatchUpDays));
  days.LeftOut = missed - days.Count;
  days.First = AddDays(yesterday, 1 - days.Count);
  return days;
}

LockedTextFile::LockedTextFile(std::unique_ptr<OutputSink> sink, std::shared_ptr<LedgerView> view)
    : sink_(std::move(sink)), view_(std::move(view)) {}

LockedTextFile::~LockedTextFile() {
  if (sink_) sink_->Close();
}

Status LockedTextFile::Open(const std::string& path, const RunState& state, Ui& ui,
                            std::unique_ptr<LockedTextFile>* file) {
  std::shared_ptr<LedgerView> view;
  return Open(path, state, ui, file, &view);
}

Status LockedTextFile::Open(const std::string& path, const RunState& state, Ui& ui,
                            std::unique_ptr<LockedTextFile>* file,
                            std::shared_ptr<LedgerView>* view) {
  std::unique_ptr<OutputSink> sink;
  Status s = FileSystemOutput().OpenForAppend(path, &sink);
  if (!s.ok()) return s;
  bool waited = false;
  s = LockOutputFile(*sink, path, state, ui, &waited);
  if (!s.ok()) return s;
  if (!*view || (*view)->Path() != path) *view = std::make_shared<LedgerView>(path);
  // Read through a handle of its own; the lock binds only runs that take it, so whatever
  // another run appended before it let the file go is there to read.
  s = (*view)->Look();
  if (!s.ok()) return s;
  file->reset(new LockedTextFile(std::move(sink), *view));
  return Status::Ok();
}

Status LockedTextFile::Append(std::string_view line) {
  const std::string& text = view_->Text();
  std::string bytes;
  if (!text.empty() && text.back() != '\n') bytes += '\n';
  bytes += line;
  size_t written = 0;
  Status s = sink_->Write(bytes.data(), bytes.size(), &written);
  view_->Appended(std::string_view(bytes).substr(0, written));
  return s;
}

Status LockedTextFile::Close() {
  Status s = sink_->Close();
  sink_.reset();
  return s;
}

std::string SkippedNote(const std::string& output, const std::string& time) {
  return "skipped: converted into " + output + " already (" + time + ", " +
         std::string(kLedgerFileName) + ")";
}

Status ConvertRecorded(RunState& state, Ui& ui, LoadResult* result) {
  if (!state.Switches.OnceMode) {
    Status s = ConvertBuffer(state, ui);
    ++result->FilesConverted;
    if (state.Counting.LineFailed) result->LineFailed = true;
    return s;
  }
  const DecodingState& d = state.Decoding;
  const std::string hash =
      ContentHash(d.DataBuffer.get(), d.DataBuffer ? static_cast<size_t>(d.DataSize) : 0);
  SettleOutputBaseName(state);  // the name ConvertBuffer settles too
  const std::string output = state.Counting.OutputBaseName + ".txt";

  std::unique_ptr<LockedTextFile> ledger;
  Status s = LockedTextFile::Open(state.Settings.DestDir + std::string(kLedgerFileName), state,
                                  ui, &ledger, &state.Ledger);
  if (!s.ok()) return s;
  if (!state.Switches.ForceMode) {
    if (std::optional<LedgerEntry> done = ledger->View().Find(hash, d.DataSize, output)) {
      ++result->FilesSkipped;
      const std::string outputPath = OutputPath(state);
      ui.ShowNote(SkippedNote(outputPath, done->Time));
      ReportSkipped(state, state.Counting.DataPath, d.DataSize, outputPath);
      return ledger->Close();
    }
  }
  s = ConvertBuffer(state, ui);
  ++result->FilesConverted;
  if (state.Counting.LineFailed) result->LineFailed = true;
  // Only a file whose lines are all whole in its output is recorded: one cut short by a
  // refused line, a stop or an error is converted again by the next run.
  if (!s.ok() || state.Counting.LineFailed || state.StopRequested) return s;
  s = ledger->Append(LedgerLine({hash, d.DataSize, state.Counting.OutputBaseName + ".txt",
                                 UtcTimeText(), state.Counting.DataPath}));
  Status closed = ledger->Close();
  return s.ok() ? closed : s;
}

bool DayComplete(const LoadResult& day) {
  return day.Error.ok() && !day.FolderUnreadable && day.FilesNotRead == 0 && !day.LineFailed;
}

LoadResult CatchUpRun(RunState& state, Ui& ui, Date today, int* daysDone) {
  LoadResult result;
  if (daysDone) *daysDone = 0;
  LoadGuard guard(state);
  if (!guard.acquired()) return result;
  result.Started = true;
  if (state.Settings.AmaDir.empty()) {
    ui.ShowMessage(kNoAmaFolderMessage);
    return result;
  }
  if (Status s = PrepareDestination(state); !s.ok()) {
    ui.ShowError(s.message());
    result.Error = s;
    return result;
  }
  // The days done are held for the whole run: a second catching-up run waits for this one
  // (as long as an output's wait) and then finds the days done, instead of reading the same
  // last day and converting the same days again.
  std::unique_ptr<LockedTextFile> done;
  {
    Status s = LockedTextFile::Open(state.Settings.DestDir + std::string(kSinceLastFileName),
                                    state, ui, &done);
    if (!s.ok()) {
      ui.ShowError(s.message());
      result.Error = s;
      return result;
    }
  }
  const std::optional<Date> lastDone = LastDayDone(done->Text());
  const Date yesterday = AddDays(today, -1);
  const CatchUpDays days = DaysToCatchUp(lastDone, yesterday);
  // A last day done after yesterday (a clock that once ran ahead, a file copied from another
  // machine) would make every run do nothing, silently, until that day has passed.
  if (lastDone && *lastDone > yesterday) {
    ui.ShowMessage("no day is caught up: the last day done, " + IsoDateText(*lastDone) +
                   ", lies after yesterday (" + IsoDateText(yesterday) +
                   "); check the computer's clock and " + std::string(kSinceLastFileName));
  }
  if (days.LeftOut > 0) {
    ui.ShowMessage("days before " + IsoDateText(days.First) + " are not caught up: " +
                   std::to_string(days.LeftOut) + " of them lie more than " +
                   std::to_string(kMaxCatchUpDays) + " days back");
  }
  ui.SetCaption("Идет загрузка файлов. Ожидайте...");
  bool allComplete = true;
  std::string previousOutput;
  Date day = days.First;
  for (int i = 0; i < days.Count; ++i, day = AddDays(day, 1)) {
    if (state.StopRequested) break;
    // Each day under the name its own nightly run gives it, so that a day taken again
    // appends to the same output (and the ledger knows its files there).
    state.Counting.OutputBaseName = BatchName(day, 1);
    // Days that "-n" sends into one output are counted on as one batch's are: a day without
    // files then finds the lines of the days before it in that output when it is error.txt.
    SettleOutputBaseName(state);
    if (OutputPath(state) != previousOutput) ResetRunCounters(state);
    previousOutput = OutputPath(state);
    LoadResult dayResult;
    Status s = LoadDay(state, ui, state.Settings.AmaDir, day, &dayResult);
    dayResult.Error = s;
    result.Add(dayResult);
    if (daysDone) ++*daysDone;
    if (!s.ok()) {
      ui.ShowError(s.message());
      result.Error = s;
      return result;
    }
    if (!DayComplete(dayResult) || state.StopRequested) allComplete = false;
    if (!allComplete) continue;
    s = done->Append(IsoDateText(day) + '\t' + UtcTimeText() + '\n');
    if (!s.ok()) {
      ui.ShowError(s.message());
      result.Error = s;
      return result;
    }
  }
  if (Status closed = done->Close(); !closed.ok()) {
    ui.ShowError(closed.message());
    result.Error = closed;
    return result;
  }
  ui.SetCaption(LoadedCaption(result.LinesWritten));
  return result;
}

}  // namespace tarvik
