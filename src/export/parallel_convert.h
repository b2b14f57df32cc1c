// The record loop of a conversion run on several threads. The file is cut into chunks of
// whole records by walking the record chains (decode/record_walk.h); worker threads decode the
// chunks and compose their lines into buffers of their own; the calling thread (the window's,
// to which message boxes belong) writes the chunks in order, shows the message of a record
// once the lines before that record are written, and keeps the window's events going while it
// waits. What the run writes, shows and counts is what the sequential record loop of
// ConvertBuffer writes, shows and counts, a full disk included.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "decode/decoding_state.h"
#include "platform/status.h"

namespace tarvik {

class OutputSink;
struct ConversionStatistics;
struct RunState;
class Ui;

namespace parallel {
struct Chunk;
struct Job;
}  // namespace parallel

// The threads of parallel runs. The run state keeps them from one run to the next, since
// starting them anew for each file of a batch of a thousand would cost more than a small file
// takes to convert. Each serves one run at a time.
class ConversionWorkers {
 public:
  explicit ConversionWorkers(int threads);
  ~ConversionWorkers();
  ConversionWorkers(const ConversionWorkers&) = delete;
  ConversionWorkers& operator=(const ConversionWorkers&) = delete;

  int Threads() const { return static_cast<int>(threads_.size()); }

 private:
  friend class ParallelRun;
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;  // a worker waits here for work
  parallel::Job* job_ = nullptr;
  bool quit_ = false;
  // Chunks with their buffers, kept from one run to the next so that a batch of many files
  // does not touch fresh memory for each.
  std::vector<std::unique_ptr<parallel::Chunk>> ring_;
  // What the writer decodes with when it works on the chunk it waits for itself.
  DecodingState writerDecoding_;
  std::vector<std::thread> threads_;
};

// The most bytes the chunks of a run hold in memory at once (their lines, composed and not
// yet written): the whole conversion then stays within the input and 64 MiB, with room for
// the output's buffer and the decoders'.
inline constexpr size_t kChunkMemory = size_t{48} << 20;

// Whether ConvertBuffer's record loop runs on several threads: Jobs above 1, and a file large
// enough to gain from it (any, when ChunkRecords is set) whose longest possible line leaves
// room for two chunks in kChunkMemory.
bool UseParallelLoop(const RunState& state);

// What a record loop of ConvertBuffer did, on one thread or on several.
struct RecordLoopResult {
  bool LineFailed = false;     // a line was refused before the close
  bool FailedAtClose = false;  // lines were refused at the close (and reported)
  Status Closed;               // the close of the output file
};

// The record loop and the close of ConvertBuffer, for a file in DataBuffer and an output file
// opened and locked: writes the lines into `sink` as ConvertBuffer's own loop would, shows the
// messages (unknown identifiers, the failure box) in the same order, counts LineCounter and
// `stats` (when not null) alike, and leaves ReadPos and RecordStart where the last record ended.
RecordLoopResult ParallelRecordLoop(RunState& state, Ui& ui, std::unique_ptr<OutputSink> sink,
                                      ConversionStatistics* stats);

}  // namespace tarvik
