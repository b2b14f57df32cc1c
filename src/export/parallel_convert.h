// The record loop of conversion runs on several threads. A file is cut into chunks of whole
// records by walking the record chains (decode/record_walk.h); worker threads decode the
// chunks and compose their lines into buffers of their own; the calling thread (the window's,
// to which message boxes belong) writes the chunks in order, shows the message of a record
// once the lines before that record are written, and keeps the window's events going while it
// waits. What a run writes, shows and counts is what the sequential record loop of
// ConvertBuffer writes, shows and counts, a full disk included.
//
// The same machinery keeps several files of a day in flight (FilesInFlight): while the calling
// thread writes one file, the workers read the files after it and compose their lines, and
// each file is then written in its turn, by its own conversion run, as if it had been read and
// decoded only then.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/status.h"

namespace tarvik {

class OutputSink;
struct ConversionStatistics;
struct DecodingState;
struct RunState;
class Ui;

namespace parallel {
struct Chunk;
struct Job;
struct Pool;
}  // namespace parallel

// The threads of parallel runs. The run state keeps them from one run to the next, since
// starting them anew for each file of a batch of a thousand would cost more than a small file
// takes to convert. They serve one job (one file, or the files of a day) at a time.
class ConversionWorkers {
 public:
  explicit ConversionWorkers(int threads);
  ~ConversionWorkers();
  ConversionWorkers(const ConversionWorkers&) = delete;
  ConversionWorkers& operator=(const ConversionWorkers&) = delete;

  int Threads() const;

 private:
  friend class FilesInFlight;
  // The threads, their mutex and what they share (parallel_convert.cpp): no includer of this
  // header needs the thread library's headers.
  std::unique_ptr<parallel::Pool> pool_;
};

// The most bytes the chunks of a job hold in memory at once (their lines, composed and not
// yet written), and the most bytes of files read ahead of the one being written: the whole
// conversion then stays within the input and 64 MiB, with room for the output's buffer and
// the decoders'.
inline constexpr size_t kChunkMemory = size_t{48} << 20;
inline constexpr int64_t kReadAheadBytes = int64_t{8} << 20;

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

// The files of a day in flight at once. While the calling thread writes file k, the workers
// read the files after it (at most kReadAheadBytes of them beyond the one being written) and
// compose their lines; the load then takes each file in turn (Take), converts it with
// ConvertBuffer, which writes the lines composed for it (RecordLoop), and ends its turn (Done).
//
// Composing a file's lines before its output is opened and locked cannot be seen: decoding
// reads nothing but the file's bytes and the settings the lines are composed with (checked
// again at its turn, ComposesAs), and everything a user can see of it (lines, boxes, counts,
// report figures) comes only from its run, at its turn, once the output is locked. A file read
// ahead holds the bytes it would hold when read in its turn: each read takes at most the size
// the day's listing gave, and the load's own files (outputs, the ledger) are only appended to,
// so none of their first that many bytes changes meanwhile. When the run ends before a file's
// turn (a stop, an error), what was read and composed of it is dropped unseen.
class FilesInFlight {
 public:
  // One file of the day: its size as the listing gave it and how to read it, on a worker or on
  // the calling thread (`threads` is how many parts it may be read in at once). Without Read
  // the file is not read (it is too big, or it is given whole as Given).
  struct Source {
    int64_t Size = 0;
    std::function<Status(std::unique_ptr<uint8_t[]>* data, int64_t* got, int threads)> Read;
    std::shared_ptr<uint8_t[]> Given;
  };

  // Whether a day of `files` files to read gains from being in flight: Jobs above 1, two
  // files or more, and lines short enough for the chunks (UseParallelLoop).
  static bool Worthwhile(const RunState& state, size_t files);

  // Starts the workers of the run state on `sources`, with its settings in force.
  FilesInFlight(RunState& state, std::vector<Source> sources);
  ~FilesInFlight();  // stops the workers; what was not written is dropped
  FilesInFlight(const FilesInFlight&) = delete;
  FilesInFlight& operator=(const FilesInFlight&) = delete;

  // Whether the lines composed ahead are those of the run state's settings now (the window's
  // settings may be saved during a load).
  bool ComposesAs(const RunState& state) const;

  // The read of file `i` (files are taken in order): waits for the worker reading it, or
  // reads it on this thread when no worker has begun it, letting the window handle its
  // events meanwhile. `*data` and `*got` are the bytes read and their number.
  Status Take(size_t i, Ui& ui, std::shared_ptr<uint8_t[]>* data, int64_t* got);

  // Whether DataBuffer holds the file taken last, whose lines RecordLoop writes.
  bool Holds(const DecodingState& d) const;

  // ParallelRecordLoop for the file taken last.
  RecordLoopResult RecordLoop(RunState& state, Ui& ui, std::unique_ptr<OutputSink> sink,
                              ConversionStatistics* stats);

  // Ends the turn of file `i`: what was read or composed of it and not written is dropped.
  void Done(size_t i, Ui& ui);

 private:
  parallel::Chunk* Next(uint64_t seq, size_t file, Ui& ui, const bool* stopRequested,
                        uint64_t release);
  // Gives the chunks before `seq` back to the cut; ...Locked under the workers' mutex, true
  // when a worker should be woken for the room made.
  bool ReleaseLocked(uint64_t seq);
  void Release(uint64_t seq);

  parallel::Pool& pool_;  // the run state's workers
  std::unique_ptr<parallel::Job> job_;
  size_t taken_ = SIZE_MAX;  // the file taken last
  uint64_t written_ = 0;     // the first chunk the writer has not taken
};

}  // namespace tarvik
