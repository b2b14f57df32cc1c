// Output text files: opened for appending (created when missing, never replaced), written
// through a buffer, and never left ending in a partial line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace tarvik {

// Where the bytes of one open output file go.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Hands `size` bytes to the file; `*written` is how many it took, also on error.
  virtual Status Write(const char* data, size_t size, size_t* written) = 0;
  // Cuts the file back to its first `size` bytes.
  virtual Status Truncate(int64_t size) = 0;
  // The file's size when it was opened, or when LockExclusive took it.
  virtual int64_t InitialSize() const = 0;
  // Takes the file for this run alone until Close, so that two runs appending to one file
  // (a scheduled console run while the window converts) never mix their lines. While another
  // run holds it, `whileWaiting` is called every few milliseconds and the call waits.
  // InitialSize is read again once the file is taken. Files that no other run can reach
  // (in memory) take it at once.
  // POSIX: flock on the descriptor. Windows: LockFileEx on the handle, in the Windows sink.
  virtual Status LockExclusive(const std::function<void()>& whileWaiting) {
    (void)whileWaiting;
    return Status::Ok();
  }
  virtual Status Close() = 0;
};

// Opens output files by name.
class OutputOpener {
 public:
  virtual ~OutputOpener() = default;
  // Opens `path` for appending; a missing file is created empty, an existing one keeps its
  // text and is never replaced. On failure `*sink` stays empty and the status carries the
  // system's error text.
  virtual Status OpenForAppend(const std::string& path, std::unique_ptr<OutputSink>* sink) = 0;
};

// The computer's file system.
OutputOpener& FileSystemOutput();

// Output files held in memory, for tests and benchmarks. With `FailAfterBytes` set, the
// files together take that many bytes and then refuse more, as a full disk does.
class MemoryOutput : public OutputOpener {
 public:
  Status OpenForAppend(const std::string& path, std::unique_ptr<OutputSink>* sink) override;

  std::map<std::string, std::string> Files;
  int64_t FailAfterBytes = -1;  // -1: no limit
  int64_t BytesTaken = 0;
  bool FailOpen = false;   // every open fails
  bool FailClose = false;  // every close fails (after its bytes were taken)
};

// The open output file of one conversion run. Lines are composed in the buffer with Put...
// and ended with EndLine; whole lines go to the sink when the buffer is full and at Close.
// When the sink refuses bytes, the file is cut back to the end of its last complete line.
class OutputWriter {
 public:
  static constexpr size_t kBufferSize = 1 << 20;

  explicit OutputWriter(std::unique_ptr<OutputSink> sink, size_t bufferSize = kBufferSize);
  ~OutputWriter();  // closes, ignoring errors, when Close was not called
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  void Put(char c) { buffer_.push_back(c); }
  void Put(std::string_view text) { buffer_.append(text); }
  void PutDecimal(uint64_t value);

  // Ends the line being composed with CR LF. On a refused write the status is an error,
  // the line is not taken, and LinesLost() tells how many earlier lines did not reach the file.
  Status EndLine();

  // Writes what the buffer holds and closes the file. A write refused here is reported as by
  // EndLine (WriteFailed() turns true); a write refused earlier is not reported again.
  Status Close();

  bool WriteFailed() const { return writeFailed_; }
  // Lines taken by EndLine earlier that are not whole in the file after a refused write.
  int64_t LinesLost() const { return linesLost_; }

 private:
  Status Flush();

  std::unique_ptr<OutputSink> sink_;
  size_t bufferSize_;
  std::string buffer_;
  size_t lineStart_ = 0;             // where the line being composed begins in buffer_
  std::vector<size_t> lineEnds_;     // end offsets of the whole lines in buffer_
  int64_t fileSize_ = 0;             // bytes of whole lines in the file
  bool writeFailed_ = false;
  bool closed_ = false;
  int64_t linesLost_ = 0;
  Status failure_;
};

}  // namespace tarvik
