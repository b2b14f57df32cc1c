#include "export/parallel_convert.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "decode/bytes.h"
#include "decode/decoding_state.h"
#include "decode/elements.h"
#include "decode/header.h"
#include "decode/layout.h"
#include "decode/record_walk.h"
#include "export/export_line.h"
#include "export/run_state.h"
#include "export/statistics.h"
#include "platform/output_lines.h"
#include "platform/ui.h"

namespace tarvik {
namespace parallel {

// The message of a record that met a byte that is no element identifier, by the record's
// place in its chunk.
struct UnknownAt {
  uint32_t Record;
  UnknownElement Where;
};

// Whole records of the file, their lines once a worker has composed them, and what the
// writer must show or count for them.
struct Chunk {
  enum class State { kFree, kCut, kDecoding, kDone };
  State Now = State::kFree;
  // Set by the cut: the first record's head, the end of the last record, the records.
  int64_t Begin = 0;
  int64_t End = 0;
  uint32_t Records = 0;
  // Set by the worker.
  std::unique_ptr<char[]> Text;
  size_t Capacity = 0;
  std::vector<uint32_t> LineEnds;
  std::vector<UnknownAt> Unknowns;
  std::vector<uint32_t> Mismatches;  // records whose checksum did not match (when observed)
};

// One run: fixed at its start, then changed under the workers' mutex.
struct Job {
  std::shared_ptr<uint8_t[]> Data;
  int64_t Size = 0;
  char Delimiter = ',';
  std::string NullText;
  bool Observed = false;
  uint32_t RecordsPerChunk = 1;
  int64_t BytesPerChunk = 0;
  size_t Slots = 0;  // chunks of the ring in use

  int64_t CutPos = 0;       // where the next chunk begins
  uint64_t CutCount = 0;    // chunks cut so far
  bool Cutting = false;     // a worker is cutting
  bool CutDone = false;     // no record is left to cut
  uint64_t DecodeNext = 0;  // the next chunk for a worker to decode
  uint64_t Released = 0;    // chunks the writer has given back, in order
  bool Stopped = false;     // the writer wants no more work done
  int Busy = 0;             // workers inside this job's work
  bool WriterWaits = false;  // the writer waits for chunk WriterNeeds (or for the cut's end)
  uint64_t WriterNeeds = 0;
  std::condition_variable Progress;  // the writer waits here for chunks and for the end
};

}  // namespace parallel

namespace {

using parallel::Chunk;
using parallel::Job;

// Files smaller than this are converted on the calling thread: handing their few chunks to
// the workers costs more than it gains (a batch of 1,000 files of 140 KB took longer on 15
// threads than on one), since each file waits for the one before it to be written.
constexpr int64_t kParallelFromBytes = 1 << 20;
// The writer waits at most this long for a chunk before it lets the window handle its events.
constexpr auto kEventInterval = std::chrono::milliseconds(10);

// The Ui of a worker: decoding shows nothing there (the writer shows a record's message in
// its turn), and no window is driven from a worker thread.
class WorkerUi : public Ui {
 public:
  void ProcessPendingEvents() override {}
  void ShowMessage(std::string_view) override {}
  void ShowError(std::string_view) override {}
  void SetCaption(std::string_view) override {}
  void SetProgressMin(int64_t) override {}
  void SetProgressMax(int64_t) override {}
  void SetProgressPosition(int64_t) override {}
  void SetBusyCursor(bool) override {}
  std::optional<std::string> ChooseFile() override { return std::nullopt; }
  Date StartDate() override { return {}; }
  int DayCount() override { return 1; }
  void SetDayCount(int) override {}
  std::string ShortDateText(Date) override { return {}; }
};

size_t MaxLineBytes(size_t nullTextSize) { return MaxLineFieldBytes(nullTextSize) + 2; }

Chunk& SlotOf(std::vector<std::unique_ptr<Chunk>>& ring, const Job& job, uint64_t seq) {
  return *ring[seq % job.Slots];
}

bool CanCut(const Job& job) {
  return !job.Stopped && !job.Cutting && !job.CutDone && job.CutCount - job.Released < job.Slots;
}

bool HasWork(const Job& job) {
  return CanCut(job) || (!job.Stopped && job.DecodeNext < job.CutCount);
}

// Cuts the records from `from` into `chunk`: as many as the chunk may hold, or until it
// covers BytesPerChunk of the file.
void Cut(const Job& job, int64_t from, Chunk* chunk) {
  const uint8_t* data = job.Data.get();
  int64_t pos = from;
  uint32_t records = 0;
  while (pos + layout::kHeadSize <= job.Size && records < job.RecordsPerChunk &&
         pos - from < job.BytesPerChunk) {
    pos = WalkRecord(data, job.Size, pos);
    ++records;
  }
  chunk->Begin = from;
  chunk->End = pos;
  chunk->Records = records;
}

// Decodes the records of `chunk` and composes their lines into its buffer, as the sequential
// loop would decode and write them.
void Decode(const Job& job, Chunk* chunk, DecodingState& d, Ui& ui) {
  d.DataBuffer = job.Data;
  d.DataSize = static_cast<int32_t>(job.Size);
  d.ReadPos = static_cast<int32_t>(chunk->Begin);
  d.RecordStart = chunk->Begin;
  const size_t need = chunk->Records * MaxLineBytes(job.NullText.size());
  if (chunk->Capacity < need) {
    chunk->Text.reset(new char[need]);
    chunk->Capacity = need;
  }
  chunk->LineEnds.clear();
  chunk->Unknowns.clear();
  chunk->Mismatches.clear();
  const DataBytes in(d);
  char* const text = chunk->Text.get();
  char* p = text;
  for (uint32_t r = 0; r < chunk->Records; ++r) {
    DecodeHeader(d);
    if (DecodeElements(d, ui)) {
      chunk->Unknowns.push_back({r, {d.RecordStart, d.ReadPos, ReadU8(in, d.ReadPos)}});
    }
    if (job.Observed && ChecksumMismatch(d.CallRecord)) chunk->Mismatches.push_back(r);
    p = ComposeLineFields(p, d.CallRecord, job.Delimiter, job.NullText);
    *p++ = '\r';
    *p++ = '\n';
    chunk->LineEnds.push_back(static_cast<uint32_t>(p - text));
    ClearElements(d.CallRecord);
    d.RecordStart = d.ReadPos;
  }
  d.DataBuffer.reset();  // the file's memory is the load's to free once the run is over
}

}  // namespace

ConversionWorkers::ConversionWorkers(int threads) {
  ClearBlankRecord(writerDecoding_);
  ResetCallRecord(writerDecoding_);
  threads_.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

ConversionWorkers::~ConversionWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

namespace {

// One piece of work for the calling thread, done with `lock` released: the cut of the next
// chunk, or the decoding of the oldest one cut. With `only` set, only a piece that chunk
// waits for is taken (the writer helps with the chunk it needs next); false when there is
// none to take.
bool WorkOnce(Job& job, std::vector<std::unique_ptr<Chunk>>& ring,
              std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
              DecodingState& decoding, Ui& ui, const uint64_t* only = nullptr) {
  const bool cut = CanCut(job) && (!only || *only == job.CutCount);
  const bool decode =
      !cut && !job.Stopped && job.DecodeNext < job.CutCount && (!only || *only == job.DecodeNext);
  if (!cut && !decode) return false;
  ++job.Busy;
  if (cut) {
    job.Cutting = true;
    Chunk& chunk = SlotOf(ring, job, job.CutCount);
    const int64_t from = job.CutPos;
    lock.unlock();
    Cut(job, from, &chunk);
    lock.lock();
    job.Cutting = false;
    if (chunk.Records == 0) {
      job.CutDone = true;
    } else {
      chunk.Now = Chunk::State::kCut;
      job.CutPos = chunk.End;
      ++job.CutCount;
      job.CutDone = job.CutPos + layout::kHeadSize > job.Size;
      wake.notify_one();  // a worker to decode it
    }
    // The writer waits for the chunk it needs, or for the end of the cut.
    if (job.WriterWaits) job.Progress.notify_one();
  } else {
    Chunk& chunk = SlotOf(ring, job, job.DecodeNext++);
    chunk.Now = Chunk::State::kDecoding;
    if (HasWork(job)) wake.notify_one();  // more for another worker
    lock.unlock();
    Decode(job, &chunk, decoding, ui);
    lock.lock();
    chunk.Now = Chunk::State::kDone;
    if (job.WriterWaits && &chunk == &SlotOf(ring, job, job.WriterNeeds)) job.Progress.notify_one();
  }
  --job.Busy;
  if (job.Busy == 0 && job.Stopped) job.Progress.notify_all();
  return true;
}

}  // namespace

void ConversionWorkers::Work() {
  DecodingState decoding;
  ClearBlankRecord(decoding);
  ResetCallRecord(decoding);
  WorkerUi ui;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || (job_ && HasWork(*job_)); });
    if (quit_) return;
    WorkOnce(*job_, ring_, lock, wake_, decoding, ui);
  }
}

bool UseParallelLoop(const RunState& state) {
  const DecodingState& d = state.Decoding;
  if (state.Seams.Jobs < 2 || !d.DataBuffer) return false;
  if (d.DataSize < kParallelFromBytes && state.Seams.ChunkRecords == 0) return false;
  return 2 * MaxLineBytes(state.Settings.NullText.size()) <= kChunkMemory;
}

// One parallel record loop: starts the workers on the file, writes the chunks in order and
// stops the workers again on every path.
class ParallelRun {
 public:
  ParallelRun(RunState& state, ConversionWorkers& workers) : workers_(workers) {
    const DecodingState& d = state.Decoding;
    job_.Data = d.DataBuffer;
    job_.Size = d.DataSize;
    job_.Delimiter = state.Settings.Delimiter;
    job_.NullText = state.Settings.NullText;
    job_.Observed = state.Seams.Observer != nullptr;
    // The chunks in flight, each sized for its records' longest possible lines, share
    // kChunkMemory: about three for each worker, so that none waits while the writer holds
    // some, and fewer when a long NullText makes the lines long.
    const size_t maxLine = MaxLineBytes(job_.NullText.size());
    const int threads = workers.Threads();
    job_.Slots = std::clamp<size_t>(3 * static_cast<size_t>(threads) + 4, 8, 64);
    job_.Slots = std::min(job_.Slots, kChunkMemory / maxLine);
    const size_t records = kChunkMemory / job_.Slots / maxLine;
    job_.RecordsPerChunk = static_cast<uint32_t>(std::clamp<size_t>(records, 1, 1u << 20));
    if (state.Seams.ChunkRecords > 0) {
      // A test's few records meet a chunk boundary after every ChunkRecords of them; a large
      // file still keeps to about a thousand chunks (its records are at least 16 bytes).
      const int64_t fewest = std::max<int64_t>(state.Seams.ChunkRecords, job_.Size / (16 << 10));
      job_.RecordsPerChunk =
          static_cast<uint32_t>(std::min<int64_t>(job_.RecordsPerChunk, fewest));
    }
    // Smaller chunks for smaller files, so that every worker gets some of them.
    job_.BytesPerChunk = std::clamp<int64_t>(job_.Size / (4 * threads), 8 << 10, 512 << 10);
    job_.CutDone = job_.Size < layout::kHeadSize;

    std::lock_guard<std::mutex> lock(workers_.mutex_);
    while (workers_.ring_.size() < job_.Slots) workers_.ring_.push_back(std::make_unique<Chunk>());
    for (size_t i = 0; i < job_.Slots; ++i) workers_.ring_[i]->Now = Chunk::State::kFree;
    workers_.job_ = &job_;
    workers_.wake_.notify_one();
  }

  ~ParallelRun() {
    std::unique_lock<std::mutex> lock(workers_.mutex_);
    job_.Stopped = true;
    job_.Progress.wait(lock, [&] { return job_.Busy == 0; });
    workers_.job_ = nullptr;
  }

  ParallelRun(const ParallelRun&) = delete;
  ParallelRun& operator=(const ParallelRun&) = delete;

  // Waits for chunk `seq` to be decoded, letting the window handle its events meanwhile.
  // Null when the file has no more chunks, or when a stop is requested.
  Chunk* Next(uint64_t seq, Ui& ui, const bool& stopRequested) {
    std::unique_lock<std::mutex> lock(workers_.mutex_);
    for (;;) {
      if (stopRequested) return nullptr;
      if (seq < job_.CutCount && SlotOf(workers_.ring_, job_, seq).Now == Chunk::State::kDone) {
        return &SlotOf(workers_.ring_, job_, seq);
      }
      if (job_.CutDone && seq >= job_.CutCount) return nullptr;
      // Rather than wait for a worker to take the chunk it needs, the writer works on it.
      if (WorkOnce(job_, workers_.ring_, lock, workers_.wake_, workers_.writerDecoding_,
                   workerUi_, &seq)) {
        continue;
      }
      job_.WriterWaits = true;
      job_.WriterNeeds = seq;
      const bool timedOut =
          job_.Progress.wait_for(lock, kEventInterval) == std::cv_status::timeout;
      job_.WriterWaits = false;
      if (timedOut) {
        lock.unlock();
        ui.ProcessDueEvents();
        lock.lock();
      }
    }
  }

  // Gives the chunks before `seq` back to the cut.
  void Release(uint64_t seq) {
    std::lock_guard<std::mutex> lock(workers_.mutex_);
    if (seq <= job_.Released) return;
    for (uint64_t s = job_.Released; s < seq; ++s) SlotOf(workers_.ring_, job_, s).Now = Chunk::State::kFree;
    job_.Released = seq;
    workers_.wake_.notify_one();
  }

  size_t Slots() const { return job_.Slots; }

 private:
  ConversionWorkers& workers_;
  Job job_;
  WorkerUi workerUi_;
};

RecordLoopResult ParallelRecordLoop(RunState& state, Ui& ui, std::unique_ptr<OutputSink> sink,
                                      ConversionStatistics* stats) {
  if (!state.Seams.Workers || state.Seams.Workers->Threads() != state.Seams.Jobs) {
    state.Seams.Workers.reset();
    state.Seams.Workers = std::make_shared<ConversionWorkers>(state.Seams.Jobs);
  }
  DecodingState& d = state.Decoding;
  const int32_t firstLine = state.Counting.LineCounter;
  RecordLoopResult result;
  OutputLines out(std::move(sink), state.Seams.OutputBufferSize);
  int64_t end = 0;
  {
    ParallelRun run(state, *state.Seams.Workers);
    for (uint64_t seq = 0;; ++seq) {
      Chunk* chunk = run.Next(seq, ui, state.StopRequested);
      if (!chunk) break;
      const LineBlock block{chunk->Text.get(), chunk->LineEnds.data(), seq};
      // The lines of the chunk in turn, each record's message shown once the lines before
      // it are handed on, as the sequential loop shows it between them.
      size_t done = 0;
      size_t handled = 0;
      auto append = [&](size_t upTo) {
        const bool ok = out.Append(block, done, upTo, &handled).ok();
        done += handled;
        // LineCounter counts the lines handed on as they go, as WriteExportLine counts them.
        if (ok) state.Counting.LineCounter += static_cast<int32_t>(handled);
        return ok;
      };
      bool ok = true;
      bool stopped = false;
      end = chunk->End;
      for (const parallel::UnknownAt& unknown : chunk->Unknowns) {
        if (!(ok = append(unknown.Record))) break;
        ui.ShowMessage(UnknownElementMessage(unknown.Where.RecordStart, unknown.Where.Position,
                                             unknown.Where.Id));
        if (stats && ++stats->UnknownElementCount <= int64_t{kListedUnknownElements}) {
          stats->UnknownElements.push_back(unknown.Where);
        }
        // A stop requested while the box was shown ends the run after that record's line,
        // as it ends the loop on one thread; the record ends at its unknown byte.
        if (state.StopRequested) {
          stopped = true;
          end = unknown.Where.Position;
          ok = append(unknown.Record + 1);
          break;
        }
      }
      if (ok && !stopped) ok = append(chunk->Records);
      if (stats) {
        // On a refused line the figures count the records up to it, as the sequential loop
        // decodes no record after it.
        stats->RecordsWalked += static_cast<int64_t>(done);
        stats->ChecksumMismatches += std::lower_bound(chunk->Mismatches.begin(),
                                                      chunk->Mismatches.end(), done) -
                                     chunk->Mismatches.begin();
      }
      if (!ok) {
        result.LineFailed = true;
        state.Counting.LineCounter = static_cast<int32_t>(firstLine + out.LinesInFile());
        ReportWriteFailure(state, 0, ui);
        break;
      }
      // The run state shows how far the writing has come, as the loop on one thread does.
      d.ReadPos = static_cast<int32_t>(end);
      d.RecordStart = end;
      if (state.Switches.SingleFileMode) ui.SetProgressPosition(end);
      if (stopped) break;
      ui.ProcessDueEvents();
      // Chunks whose lines are all handed on go back to the cut. Lines held for the next
      // write keep their chunks; when they hold half of the ring, they are copied instead,
      // so that the workers never wait for the writer's buffer to fill.
      if (seq + 1 - std::min(seq + 1, out.OldestHeld()) >= run.Slots() / 2) out.CopyHeld();
      run.Release(std::min(seq + 1, out.OldestHeld()));
    }
  }
  d.ReadPos = static_cast<int32_t>(end);
  d.RecordStart = end;
  result.Closed = out.Close();
  if (result.LineFailed) return result;
  state.Counting.LineCounter = static_cast<int32_t>(firstLine + out.LinesInFile());
  if (out.WriteFailed()) {
    // Lines still held that the disk refused at the close are a failed line too.
    result.FailedAtClose = true;
    ReportWriteFailure(state, 0, ui);
    result.Closed = Status::Ok();
  }
  return result;
}

}  // namespace tarvik
