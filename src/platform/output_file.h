// Output text files: opened for appending (created when missing, never replaced), written
// through a buffer, and never left ending in a partial line. The portable parts (the writer,
// files in memory) live in output_file.cpp; the system's files and standard output in
// output_file_posix.cpp and output_file_windows.cpp.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
};

namespace detail {
// "00" to "99", two characters each: decimal text is written two digits at a time.
inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr uint64_t kPowersOfTen[20] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull};

template <typename T>
inline char* PutUnsignedAt(char* at, T value) {
  if (value < 10) {  // most fields of a line are flags and small bytes
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  // The number of digits from the bit width: bits * 1233 / 4096 is the digit count less one
  // of the smallest number of that width, or one too many, which a single comparison with
  // the power of ten tells apart.
  const int log10 = (static_cast<int>(std::bit_width(value)) * 1233) >> 12;
  const int digits = log10 + 1 - (value < static_cast<T>(kPowersOfTen[log10]));
  char* end = at + digits;
  char* p = end;
  while (value >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    std::memcpy(p - 2, kDigitPairs + 2 * value, 2);
  } else {
    p[-1] = static_cast<char>('0' + value);
  }
  return end;
}
// The decimal text of every byte value, in up to three characters, and its length.
struct ByteDecimal {
  char Chars[4];  // the fourth is never part of the text
  uint8_t Size;
};
inline constexpr auto kByteDecimals = [] {
  std::array<ByteDecimal, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    ByteDecimal& t = table[b];
    if (b >= 100) t.Chars[t.Size++] = static_cast<char>('0' + b / 100);
    if (b >= 10) t.Chars[t.Size++] = static_cast<char>('0' + b / 10 % 10);
    t.Chars[t.Size++] = static_cast<char>('0' + b % 10);
  }
  return table;
}();
}  // namespace detail

// Writes `value` in decimal at `at` (no sign, no leading zeros, 0 as "0") and returns the end
// of the digits. REQUIRES: room for 20 characters (10 for the 32-bit overload) at `at`.
inline char* PutDecimalAt(char* at, uint64_t value) { return detail::PutUnsignedAt(at, value); }
inline char* PutDecimalAt(char* at, uint32_t value) { return detail::PutUnsignedAt(at, value); }
// Most fields of a line are bytes (flags among them): their text comes from a table, with no
// branch on the number of digits. REQUIRES: room for 4 characters at `at`.
inline char* PutDecimalAt(char* at, uint8_t value) {
  if (value < 10) {  // flags: the next field's position needs no table look-up
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  const detail::ByteDecimal& text = detail::kByteDecimals[value];
  std::memcpy(at, text.Chars, 4);
  return at + text.Size;
}

// The open output file of one conversion run. Lines are composed in the buffer with Put...
// and ended with EndLine; whole lines go to the sink when the buffer is full and at Close.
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
