#include "export/parallel_convert.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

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
#include "platform/silent_ui.h"
#include "platform/ui.h"

namespace tarvik {
namespace parallel {

// The message of a record that met a byte that is no element identifier, by the record's
// place in its chunk.
struct UnknownAt {
  uint32_t Record;
  UnknownElement Where;
};

// Whole records of one file, their lines once a worker has composed them, and what the
// writer must show or count for them.
struct Chunk {
  enum class State { kFree, kCut, kDecoding, kDone };
  State Now = State::kFree;
  // Set by the cut: the file, the first record's head, the end of the last record, the
  // records.
  size_t File = 0;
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

// One file of a job: fixed at the start, then changed under the workers' mutex.
struct FileWork {
  enum class ReadState { kWaiting, kReading, kRead };
  FilesInFlight::Source From;
  ReadState Read = ReadState::kWaiting;
  bool Ahead = false;  // its size counts in Job::AheadBytes
  Status ReadStatus;
  std::shared_ptr<uint8_t[]> Data;  // null when it was not read, or not whole
  int64_t Size = 0;                 // the bytes read
  uint32_t RecordsPerChunk = 1;
  int64_t BytesPerChunk = 0;
  bool CutDone = false;    // all its chunks are cut: they end before chunk EndChunk
  uint64_t EndChunk = 0;
  bool Dropped = false;    // its turn is over: nothing more of it is wanted
};

// One job: the files, the cut's place in them, and the ring's chunks in flight.
struct Job {
  LineFormat Format;  // taken when the job starts, checked again at each file's turn
  bool Observed = false;
  size_t Slots = 0;  // chunks of the ring in use
  std::vector<FileWork> Files;

  size_t CutFile = 0;       // the file being cut
  int64_t CutPos = 0;       // where its next chunk begins
  uint64_t CutCount = 0;    // chunks cut so far
  bool Cutting = false;     // a worker is cutting
  uint64_t DecodeNext = 0;  // the next chunk for a worker to decode
  uint64_t Released = 0;    // chunks the writer has given back, in order
  size_t ReadNext = 0;      // the next file a worker may read
  size_t Current = 0;       // the file the writer is on or will take next
  int64_t AheadBytes = 0;   // sizes of the files read ahead of Current, or being read
  bool Stopped = false;     // the writer wants no more work done
  int Busy = 0;             // workers inside this job's work
  bool WriterWaits = false;  // the writer waits for chunk WriterNeeds, a cut or a read
  uint64_t WriterNeeds = 0;
  std::condition_variable Progress;  // the writer waits here for chunks and for the end
};

// The threads of ConversionWorkers and what they share, changed under Mutex.
struct Pool {
  std::mutex Mutex;
  std::condition_variable Wake;  // a worker waits here for work
  Job* Serving = nullptr;        // the job of the FilesInFlight being run
  bool Quit = false;
  // Chunks with their buffers, kept from one job to the next so that a batch of many files
  // does not touch fresh memory for each.
  std::vector<std::unique_ptr<Chunk>> Ring;
  // What the writer decodes with when it works on the chunk it waits for itself.
  DecodingState WriterDecoding;
  std::vector<std::thread> Threads;
};

}  // namespace parallel

namespace {

using parallel::Chunk;
using parallel::FileWork;
using parallel::Job;
using parallel::Pool;

// Files smaller than this are converted on the calling thread when they are alone: handing
// their few chunks to the workers costs more than it gains. (The files of a day in flight
// gain all the same: the workers decode the next files while one is written.)
constexpr int64_t kParallelFromBytes = 1 << 20;
// The smallest chunk worth a trip through the ring, and the largest (smaller chunks for
// smaller files, so that every worker gets some of them). Files of a day in flight keep the
// workers busy by their number, so they are not cut finer than this.
constexpr int64_t kFewestChunkBytes = 8 << 10;
constexpr int64_t kFewestChunkBytesOfDay = 256 << 10;
constexpr int64_t kMostChunkBytes = 512 << 10;
// With ChunkRecords set, a file is cut into at most about this many chunks, however few
// records ChunkRecords asks for: the suites run with chunks of two records (TARVIK_JOBS=3/2),
// and a test's file of many thousand records would then go through the ring two records at a
// time, each trip a lock and a wake, making the suites slow while it meets no boundary that a
// small file does not meet. 1,024 chunks still give every worker hundreds of them.
constexpr int64_t kMostSmallChunks = 1024;
// The writer waits at most this long for a chunk before it lets the window handle its events.
constexpr auto kEventInterval = std::chrono::milliseconds(10);

size_t MaxLineBytes(size_t nullTextSize) { return MaxLineFieldBytes(nullTextSize) + 2; }

// The writer (holding `lock`) waits for the workers' progress; after kEventInterval without
// any it lets the window handle its events, the lock let go meanwhile.
void WriterWaits(Job& job, std::unique_lock<std::mutex>& lock, Ui& ui) {
  job.WriterWaits = true;
  const bool timedOut = job.Progress.wait_for(lock, kEventInterval) == std::cv_status::timeout;
  job.WriterWaits = false;
  if (timedOut) {
    lock.unlock();
    ui.ProcessDueEvents();
    lock.lock();
  }
}

Chunk& SlotOf(std::vector<std::unique_ptr<Chunk>>& ring, const Job& job, uint64_t seq) {
  return *ring[seq % job.Slots];
}

// Moves the cut past the files that give no chunk (read with less than a head, or not read
// at all, and dropped ones); the cut of the file it stops at can begin once that file is
// read. Not while a worker cuts: it settles the cut itself when it is done.
void SettleCut(Job& job) {
  if (job.Cutting) return;
  while (job.CutFile < job.Files.size()) {
    FileWork& f = job.Files[job.CutFile];
    if (!f.CutDone) {
      const bool empty = f.Read == FileWork::ReadState::kRead && f.Size < layout::kHeadSize;
      if (!f.Dropped && !empty) return;
      f.CutDone = true;
      f.EndChunk = job.CutCount;
    }
    ++job.CutFile;
    job.CutPos = 0;
  }
}

bool CanCut(const Job& job) {
  return !job.Stopped && !job.Cutting && job.CutFile < job.Files.size() &&
         job.Files[job.CutFile].Read == FileWork::ReadState::kRead &&
         job.CutCount - job.Released < job.Slots;
}

bool CanDecode(const Job& job) { return !job.Stopped && job.DecodeNext < job.CutCount; }

// The next file a worker may read: in order, within kReadAheadBytes beyond the writer's.
bool CanRead(Job& job) {
  if (job.Stopped) return false;
  job.ReadNext = std::max(job.ReadNext, job.Current);
  while (job.ReadNext < job.Files.size() &&
         job.Files[job.ReadNext].Read != FileWork::ReadState::kWaiting) {
    ++job.ReadNext;
  }
  if (job.ReadNext >= job.Files.size()) return false;
  return job.AheadBytes + job.Files[job.ReadNext].From.Size <= kReadAheadBytes;
}

bool HasWork(Job& job) { return CanCut(job) || CanDecode(job) || CanRead(job); }

// Whether the writer, having made work possible, wakes a worker for it now. Chunks waiting to
// be decoded and the read that the cut waits for are worth a wake at once; room in the ring,
// or in what may be read ahead, once a quarter of it is free, so that a worker woken does
// several pieces of work rather than one (waking a thread costs the writer more than a small
// file takes to write). Before the writer waits itself, any work is worth a wake.
bool WorthWaking(Job& job) {
  if (CanDecode(job)) return true;
  if (CanCut(job) && 4 * (job.Slots - (job.CutCount - job.Released)) >= job.Slots) return true;
  return CanRead(job) &&
         (job.ReadNext == job.CutFile || 4 * (kReadAheadBytes - job.AheadBytes) >= kReadAheadBytes);
}

// Cuts the records of file `f` from `from` into `chunk`: as many as the chunk may hold, or
// until it covers the file's BytesPerChunk.
void Cut(const FileWork& f, int64_t from, Chunk* chunk) {
  const uint8_t* data = f.Data.get();
  int64_t pos = from;
  uint32_t records = 0;
  while (pos + layout::kHeadSize <= f.Size && records < f.RecordsPerChunk &&
         pos - from < f.BytesPerChunk) {
    pos = WalkRecord(data, f.Size, pos);
    ++records;
  }
  chunk->Begin = from;
  chunk->End = pos;
  chunk->Records = records;
}

// Decodes the records of `chunk` of file `f` and composes their lines into its buffer, as
// the sequential loop would decode and write them.
void Decode(const Job& job, const FileWork& f, Chunk* chunk, DecodingState& d, Ui& ui) {
  d.DataBuffer = f.Data;
  d.DataSize = static_cast<int32_t>(f.Size);
  d.ReadPos = static_cast<int32_t>(chunk->Begin);
  d.RecordStart = chunk->Begin;
  const size_t need = chunk->Records * MaxLineBytes(job.Format.NullText.size());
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
    p = ComposeLineFields(p, d.CallRecord, job.Format.Delimiter, job.Format.NullText);
    *p++ = '\r';
    *p++ = '\n';
    chunk->LineEnds.push_back(static_cast<uint32_t>(p - text));
    ClearElements(d.CallRecord);
    d.RecordStart = d.ReadPos;
  }
  d.DataBuffer.reset();  // the file's memory is the load's to free once its turn is over
}

void NotifyWriter(Job& job) {
  if (job.WriterWaits) job.Progress.notify_one();
}

// One piece of work for the calling thread, done with `lock` released: the cut of the next
// chunk, the read of a file, or the decoding of the oldest chunk cut. With `only` set, only a
// piece that chunk waits for is taken (the writer helps with the chunk it needs next); false
// when there is none to take.
bool WorkOnce(Job& job, std::vector<std::unique_ptr<Chunk>>& ring,
              std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
              DecodingState& decoding, Ui& ui, const uint64_t* only = nullptr) {
  const bool cut = CanCut(job) && (!only || *only == job.CutCount);
  // The read of the file the cut waits for goes before the decoding of chunks cut already.
  const bool urgentRead = !cut && !only && CanRead(job) && job.ReadNext == job.CutFile;
  const bool decode = !cut && !urgentRead && CanDecode(job) && (!only || *only == job.DecodeNext);
  const bool read = !cut && !decode && !only && CanRead(job);
  if (!cut && !decode && !read) return false;
  ++job.Busy;
  if (cut) {
    job.Cutting = true;
    FileWork& f = job.Files[job.CutFile];
    Chunk& chunk = SlotOf(ring, job, job.CutCount);
    const int64_t from = job.CutPos;
    lock.unlock();
    Cut(f, from, &chunk);
    lock.lock();
    job.Cutting = false;
    if (chunk.Records == 0 || f.Dropped) {
      f.CutDone = true;
      f.EndChunk = job.CutCount;
    } else {
      chunk.Now = Chunk::State::kCut;
      chunk.File = job.CutFile;
      job.CutPos = chunk.End;
      ++job.CutCount;
      if (job.CutPos + layout::kHeadSize > f.Size) {
        f.CutDone = true;
        f.EndChunk = job.CutCount;
      }
    }
    SettleCut(job);
    if (HasWork(job)) wake.notify_one();  // a worker to decode it
    // The writer waits for the chunk it needs, or for the end of its file's cut.
    NotifyWriter(job);
  } else if (decode) {
    Chunk& chunk = SlotOf(ring, job, job.DecodeNext++);
    const FileWork& f = job.Files[chunk.File];
    chunk.Now = Chunk::State::kDecoding;
    if (HasWork(job)) wake.notify_one();  // more for another worker
    // The chunks of a file whose turn is over are given back undecoded.
    if (!f.Dropped) {
      lock.unlock();
      Decode(job, f, &chunk, decoding, ui);
      lock.lock();
    }
    chunk.Now = Chunk::State::kDone;
    if (job.WriterWaits && &chunk == &SlotOf(ring, job, job.WriterNeeds)) job.Progress.notify_one();
  } else {
    const size_t i = job.ReadNext++;
    FileWork& f = job.Files[i];
    f.Read = FileWork::ReadState::kReading;
    f.Ahead = true;
    job.AheadBytes += f.From.Size;
    if (HasWork(job)) wake.notify_one();  // another file to read
    lock.unlock();
    std::unique_ptr<uint8_t[]> data;
    int64_t got = 0;
    Status s = f.From.Read(&data, &got, 1);
    lock.lock();
    if (s.ok() && !f.Dropped) {
      f.Data = std::move(data);
      f.Size = got;
    }
    f.ReadStatus = std::move(s);
    f.Read = FileWork::ReadState::kRead;
    SettleCut(job);
    if (HasWork(job)) wake.notify_one();  // the cut can go on
    NotifyWriter(job);
  }
  --job.Busy;
  if (job.Busy == 0 && job.Stopped) job.Progress.notify_all();
  return true;
}

// A worker: does the work of the job being served until the workers are stopped.
void Work(Pool& pool) {
  DecodingState decoding;
  ClearBlankRecord(decoding);
  ResetCallRecord(decoding);
  SilentUi ui;  // decoding shows nothing there: the writer shows a record's box in its turn
  std::unique_lock<std::mutex> lock(pool.Mutex);
  for (;;) {
    pool.Wake.wait(lock, [&] { return pool.Quit || (pool.Serving && HasWork(*pool.Serving)); });
    if (pool.Quit) return;
    WorkOnce(*pool.Serving, pool.Ring, lock, pool.Wake, decoding, ui);
  }
}

}  // namespace

ConversionWorkers::ConversionWorkers(int threads) : pool_(std::make_unique<Pool>()) {
  Pool& pool = *pool_;
  ClearBlankRecord(pool.WriterDecoding);
  ResetCallRecord(pool.WriterDecoding);
  pool.Threads.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) pool.Threads.emplace_back([&pool] { Work(pool); });
}

ConversionWorkers::~ConversionWorkers() {
  {
    std::lock_guard<std::mutex> lock(pool_->Mutex);
    pool_->Quit = true;
  }
  pool_->Wake.notify_all();
  for (std::thread& t : pool_->Threads) t.join();
}

int ConversionWorkers::Threads() const { return static_cast<int>(pool_->Threads.size()); }

bool UseParallelLoop(const RunState& state) {
  const DecodingState& d = state.Decoding;
  if (state.Threads.Jobs < 2 || !d.DataBuffer) return false;
  if (d.DataSize < kParallelFromBytes && state.Threads.ChunkRecords == 0) return false;
  return 2 * MaxLineBytes(state.Settings.NullText.size()) <= kChunkMemory;
}

bool FilesInFlight::Worthwhile(const RunState& state, size_t files) {
  return state.Threads.Jobs >= 2 && files >= 2 &&
         2 * MaxLineBytes(state.Settings.NullText.size()) <= kChunkMemory;
}

namespace {

// The run state's workers, made by its first parallel run with Jobs threads.
ConversionWorkers& WorkersOf(RunState& state) {
  if (!state.Threads.Workers || state.Threads.Workers->Threads() != state.Threads.Jobs) {
    state.Threads.Workers.reset();
    state.Threads.Workers = std::make_shared<ConversionWorkers>(state.Threads.Jobs);
  }
  return *state.Threads.Workers;
}

}  // namespace

FilesInFlight::FilesInFlight(RunState& state, std::vector<Source> sources)
    : pool_(*WorkersOf(state).pool_), job_(std::make_unique<Job>()) {
  Job& job = *job_;
  job.Format = {state.Settings.Delimiter, state.Settings.NullText};
  job.Observed = state.Seams.Observer != nullptr;
  // The chunks in flight, each sized for its records' longest possible lines, share
  // kChunkMemory: about three for each worker, so that none waits while the writer holds
  // some, and fewer when a long NullText makes the lines long.
  const size_t maxLine = MaxLineBytes(job.Format.NullText.size());
  const int threads = static_cast<int>(pool_.Threads.size());
  job.Slots = std::clamp<size_t>(3 * static_cast<size_t>(threads) + 4, 8, 64);
  job.Slots = std::min(job.Slots, kChunkMemory / maxLine);
  const size_t mostRecords =
      std::clamp<size_t>(kChunkMemory / job.Slots / maxLine, 1, size_t{1} << 20);
  job.Files.resize(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    FileWork& f = job.Files[i];
    f.From = std::move(sources[i]);
    f.RecordsPerChunk = static_cast<uint32_t>(mostRecords);
    const int64_t size = f.From.Size;
    if (state.Threads.ChunkRecords > 0) {
      // A test's few records meet a chunk boundary after every ChunkRecords of them; a large
      // file still keeps to kMostSmallChunks chunks (each record has a head at least).
      const int64_t records = std::max<int64_t>(state.Threads.ChunkRecords,
                                                size / (layout::kHeadSize * kMostSmallChunks));
      f.RecordsPerChunk = static_cast<uint32_t>(std::min<int64_t>(f.RecordsPerChunk, records));
    }
    const int64_t fewestBytes = sources.size() > 1 ? kFewestChunkBytesOfDay : kFewestChunkBytes;
    f.BytesPerChunk = std::clamp<int64_t>(size / (4 * threads), fewestBytes, kMostChunkBytes);
    if (f.From.Given || !f.From.Read) {
      f.Read = FileWork::ReadState::kRead;
      f.Data = f.From.Given;
      f.Size = f.From.Given ? f.From.Size : 0;
    }
  }
  SettleCut(job);

  std::lock_guard<std::mutex> lock(pool_.Mutex);
  while (pool_.Ring.size() < job.Slots) pool_.Ring.push_back(std::make_unique<Chunk>());
  for (size_t i = 0; i < job.Slots; ++i) pool_.Ring[i]->Now = Chunk::State::kFree;
  pool_.Serving = &job;
  if (HasWork(job)) pool_.Wake.notify_all();
}

FilesInFlight::~FilesInFlight() {
  std::unique_lock<std::mutex> lock(pool_.Mutex);
  job_->Stopped = true;
  job_->Progress.wait(lock, [&] { return job_->Busy == 0; });
  pool_.Serving = nullptr;
}

bool FilesInFlight::ComposesAs(const RunState& state) const {
  return job_->Format.Delimiter == state.Settings.Delimiter &&
         job_->Format.NullText == state.Settings.NullText &&
         job_->Observed == (state.Seams.Observer != nullptr);
}

Status FilesInFlight::Take(size_t i, Ui& ui, std::shared_ptr<uint8_t[]>* data, int64_t* got) {
  Job& job = *job_;
  std::unique_lock<std::mutex> lock(pool_.Mutex);
  taken_ = i;
  job.Current = i;
  FileWork& f = job.Files[i];
  // From now on the file is the input being converted, no longer one read ahead.
  if (f.Ahead) {
    f.Ahead = false;
    job.AheadBytes -= f.From.Size;
    if (WorthWaking(job)) pool_.Wake.notify_one();
  }
  if (f.Read == FileWork::ReadState::kWaiting && f.From.Read) {
    // No worker has begun it (it is larger than what may be read ahead, or they are all
    // busy): read here, in as many parts as a load reads it.
    f.Read = FileWork::ReadState::kReading;
    lock.unlock();
    std::unique_ptr<uint8_t[]> bytes;
    int64_t size = 0;
    Status s = f.From.Read(&bytes, &size, static_cast<int>(pool_.Threads.size()));
    lock.lock();
    if (s.ok()) {
      f.Data = std::move(bytes);
      f.Size = size;
    }
    f.ReadStatus = std::move(s);
    f.Read = FileWork::ReadState::kRead;
    SettleCut(job);
    if (WorthWaking(job)) pool_.Wake.notify_one();
  }
  while (f.Read != FileWork::ReadState::kRead) {
    if (HasWork(job)) pool_.Wake.notify_one();
    WriterWaits(job, lock, ui);
  }
  *data = f.Data;
  *got = f.Size;
  return f.ReadStatus;
}

bool FilesInFlight::Holds(const DecodingState& d) const {
  return taken_ < job_->Files.size() && d.DataBuffer &&
         d.DataBuffer.get() == job_->Files[taken_].Data.get();
}

// Gives the chunks before `release` back to the cut, then waits for chunk `seq` of `file` to
// be decoded, letting the window handle its events meanwhile. Null when the file has no more
// chunks, or when a stop is requested.
Chunk* FilesInFlight::Next(uint64_t seq, size_t file, Ui& ui, const bool* stopRequested,
                           uint64_t release) {
  Job& job = *job_;
  SilentUi quiet;  // the writer decoding a chunk shows its messages when it writes them
  std::unique_lock<std::mutex> lock(pool_.Mutex);
  if (ReleaseLocked(release)) pool_.Wake.notify_one();
  for (;;) {
    if (stopRequested && *stopRequested) return nullptr;
    const FileWork& f = job.Files[file];
    if (f.CutDone && seq >= f.EndChunk) return nullptr;
    if (seq < job.CutCount && SlotOf(pool_.Ring, job, seq).Now == Chunk::State::kDone) {
      return &SlotOf(pool_.Ring, job, seq);
    }
    // Rather than wait for a worker to take the chunk it needs, the writer works on it.
    if (WorkOnce(job, pool_.Ring, lock, pool_.Wake, pool_.WriterDecoding, quiet,
                 &seq)) {
      continue;
    }
    if (HasWork(job)) pool_.Wake.notify_one();
    job.WriterNeeds = seq;
    WriterWaits(job, lock, ui);
  }
}

bool FilesInFlight::ReleaseLocked(uint64_t seq) {
  Job& job = *job_;
  if (seq <= job.Released) return false;
  for (uint64_t s = job.Released; s < seq; ++s) {
    SlotOf(pool_.Ring, job, s).Now = Chunk::State::kFree;
  }
  job.Released = seq;
  return WorthWaking(job);
}

void FilesInFlight::Release(uint64_t seq) {
  std::lock_guard<std::mutex> lock(pool_.Mutex);
  if (ReleaseLocked(seq)) pool_.Wake.notify_one();
}

void FilesInFlight::Done(size_t i, Ui& ui) {
  Job& job = *job_;
  std::shared_ptr<uint8_t[]> data;  // freed once the lock is let go
  std::unique_lock<std::mutex> lock(pool_.Mutex);
  FileWork& f = job.Files[i];
  f.Dropped = true;
  if (f.Ahead) {
    f.Ahead = false;
    job.AheadBytes -= f.From.Size;
  }
  // The cut moves on at once (or, when it is cutting this file now, after that chunk).
  SettleCut(job);
  job.Current = i + 1;
  // The chunks of the file that the writer did not take are given back as they come: those
  // not begun are not decoded, those being decoded are waited for.
  if (!f.CutDone || written_ < f.EndChunk) {
    lock.unlock();
    while (Next(written_, i, ui, nullptr, written_)) ++written_;
    lock.lock();
  }
  ReleaseLocked(written_);
  const bool wake = WorthWaking(job);
  data.swap(f.Data);
  lock.unlock();
  if (wake) pool_.Wake.notify_one();
}

RecordLoopResult FilesInFlight::RecordLoop(RunState& state, Ui& ui,
                                           std::unique_ptr<OutputSink> sink,
                                           ConversionStatistics* stats) {
  DecodingState& d = state.Decoding;
  const size_t file = taken_;
  const int32_t firstLine = state.Counting.LineCounter;
  RecordLoopResult result;
  OutputLines out(std::move(sink), state.Seams.OutputBufferSize);
  int64_t end = 0;
  uint64_t release = 0;  // the chunks before it are written, or copied
  for (;;) {
    const uint64_t seq = written_;
    Chunk* chunk = Next(seq, file, ui, &state.StopRequested, release);
    if (!chunk) break;
    written_ = seq + 1;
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
    if (seq + 1 - std::min(seq + 1, out.OldestHeld()) >= job_->Slots / 2) out.CopyHeld();
    release = std::min(seq + 1, out.OldestHeld());
  }
  d.ReadPos = static_cast<int32_t>(end);
  d.RecordStart = end;
  result.Closed = out.Close();
  Release(written_);  // nothing of the file is held any more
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

RecordLoopResult ParallelRecordLoop(RunState& state, Ui& ui, std::unique_ptr<OutputSink> sink,
                                      ConversionStatistics* stats) {
  const DecodingState& d = state.Decoding;
  std::vector<FilesInFlight::Source> one(1);
  one[0].Size = d.DataSize;
  one[0].Given = d.DataBuffer;
  FilesInFlight run(state, std::move(one));
  std::shared_ptr<uint8_t[]> data;
  int64_t got = 0;
  run.Take(0, ui, &data, &got);
  return run.RecordLoop(state, ui, std::move(sink), stats);
}

}  // namespace tarvik
