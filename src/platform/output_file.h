// Output text files: opened for appending (created when missing, never replaced), written
// through a buffer, and never left ending in a partial line. The portable parts (the writer,
// files in memory, the standard output sink) live in output_file.cpp; the system's files and
// the writes to standard output in output_file_posix.cpp and output_file_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <span>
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
  // Hands `pieces` to the file one after another, as one Write of their bytes end to end
  // would; `*written` is how many bytes it took in all, also on error. This one writes them
  // one by one; a sink that can take several in one call of the system does so.
  virtual Status WriteGather(std::span<const std::string_view> pieces, size_t* written);
  // Cuts the file back to its first `size` bytes.
  virtual Status Truncate(int64_t size) = 0;
  // The file's size when it was opened, or when LockExclusive took it.
  virtual int64_t InitialSize() const = 0;
  // Takes the file for this run alone until Close, so that two runs appending to one file
  // (a scheduled console run while the window converts) never mix their lines. While another
  // run holds it, `keepWaiting` is called every few milliseconds and the call waits as long
  // as it returns true; when it returns false, the call gives up with an error naming the
  // file, the file not taken. InitialSize is read again once the file is taken. Files that no
  // other run can reach (in memory) take it at once.
  // POSIX: flock on the descriptor. Windows: LockFileEx on the handle, in the Windows sink.
  virtual Status LockExclusive(const std::function<bool()>& keepWaiting) {
    (void)keepWaiting;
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

// This process's standard output as a sink: written as it stands (no line-end translation),
// never cut back, never closed (Close only reports what went wrong).
std::unique_ptr<OutputSink> StandardOutputSink();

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
  bool FailTruncate = false;  // every cut back fails, the file unchanged
};

// The open output file of one conversion run. Lines are composed in the buffer with Put or
// Room and Commit, and ended with EndLine; whole lines go to the sink when the buffer is full and at Close.
// When the sink refuses bytes, the file is cut back to the end of its last complete line.
//
// The buffer is a plain block of memory: a line can be composed with one room check
// (Room), raw writes, and Commit, which is how the export line writes its 51 fields.
class OutputWriter {
 public:
  static constexpr size_t kBufferSize = 1 << 20;
  static constexpr size_t kLineSlack = 64 << 10;  // room beyond kBufferSize for the last line

  explicit OutputWriter(std::unique_ptr<OutputSink> sink, size_t bufferSize = kBufferSize);
  ~OutputWriter();  // closes, ignoring errors, when Close was not called
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Appends `text` to the line being composed.
  void Put(std::string_view text);

  // Makes room for `size` more bytes of the line being composed and returns where they go.
  // The caller writes at most `size` bytes there and hands the end of what it wrote to
  // Commit before any other call. Grows the buffer only for a line longer than any before.
  char* Room(size_t size) {
    if (capacity_ - size_ < size) Grow(size);
    return buffer_.get() + size_;
  }
  void Commit(char* end) { size_ = static_cast<size_t>(end - buffer_.get()); }

  // Ends the line being composed with CR LF. On a refused write the status is an error,
  // the line is not taken, and LinesLost() tells how many earlier lines did not reach the file.
  Status EndLine() {
    // The usual case inline: the line fits, the buffer is not full yet and nothing failed.
    if (!writeFailed_ && capacity_ - size_ >= 2 && size_ + 2 < bufferSize_) {
      buffer_[size_] = '\r';
      buffer_[size_ + 1] = '\n';
      size_ += 2;
      lineEnds_.push_back(size_);
      lineStart_ = size_;
      return Status::Ok();
    }
    return EndLineAndFlush();
  }

  // Writes what the buffer holds and closes the file. A write refused here is reported as by
  // EndLine (WriteFailed() turns true); a write refused earlier is not reported again.
  Status Close();

  bool WriteFailed() const { return writeFailed_; }
  // Lines taken by EndLine earlier that are not whole in the file after a refused write.
  int64_t LinesLost() const { return linesLost_; }

 private:
  Status EndLineAndFlush();  // EndLine when the buffer fills, grows, or a write failed
  Status Flush();
  void Grow(size_t size);

  std::unique_ptr<OutputSink> sink_;
  size_t bufferSize_;                // whole lines are handed over once this much is held
  std::unique_ptr<char[]> buffer_;   // not zeroed: only bytes below size_ are ever read
  size_t capacity_ = 0;
  size_t size_ = 0;                  // bytes held in buffer_
  size_t lineStart_ = 0;             // where the line being composed begins in buffer_
  std::vector<size_t> lineEnds_;     // end offsets of the whole lines in buffer_
  int64_t fileSize_ = 0;             // bytes of whole lines in the file
  bool writeFailed_ = false;
  bool closed_ = false;
  int64_t linesLost_ = 0;
  Status failure_;
};

}  // namespace tarvik
