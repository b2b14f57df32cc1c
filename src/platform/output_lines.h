// OutputLines: lines that already stand whole in memory (the chunks of a parallel conversion)
// handed to an output file without being copied, at exactly the line ends where an
// OutputWriter of the same buffer size hands its lines over. A disk that fills up is then met
// at the same line and the file is cut back to the same whole lines as with the line-by-line
// writer, so both ways of converting show the same lines and the same messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/output_file.h"
#include "platform/status.h"

namespace tarvik {

// A run of whole lines in memory: line i ends at Text + Ends[i] (its CR LF included) and
// begins where line i - 1 ends (line 0 at Text).
struct LineBlock {
  const char* Text = nullptr;
  const uint32_t* Ends = nullptr;
  uint64_t Id = 0;  // the caller's name for the block, as OldestHeld tells it
};

class OutputLines {
 public:
  OutputLines(std::unique_ptr<OutputSink> sink, size_t bufferSize);
  ~OutputLines();  // closes, ignoring errors, when Close was not called
  OutputLines(const OutputLines&) = delete;
  OutputLines& operator=(const OutputLines&) = delete;

  // Hands on lines `first` to `last` - 1 of `block`, as that many lines ended one by one in an
  // OutputWriter would be. The block's text must stay in memory until OldestHeld passes its
  // Id. On a refused write the status is the error and `*handled` counts the lines of this
  // call up to and including the one whose end met the refusal; the file keeps only its whole
  // lines, and nothing more is written.
  Status Append(const LineBlock& block, size_t first, size_t last, size_t* handled);

  // The Id of the oldest block whose lines are still held (not yet handed over); UINT64_MAX
  // when none is. Blocks appended before it may be freed.
  uint64_t OldestHeld() const;

  // Copies the lines held into memory of its own, so that every block may be freed.
  void CopyHeld();

  // Hands over what is held and closes the file; a refusal here is reported as by Append
  // (WriteFailed() turns true), one reported earlier is not reported again.
  Status Close();

  bool WriteFailed() const { return failed_; }
  // The lines this stream has made whole in the file.
  int64_t LinesInFile() const { return linesInFile_; }

 private:
  // Lines first to last - 1 of a block, held until the next flush.
  struct Piece {
    LineBlock Block;
    size_t First;
    size_t Last;
  };
  Status Flush();

  std::unique_ptr<OutputSink> sink_;
  size_t bufferSize_;
  std::vector<Piece> held_;
  std::vector<std::string_view> pieces_;  // the texts of held_, for one write
  std::vector<char> copiedText_;  // lines held by CopyHeld
  std::vector<uint32_t> copiedEnds_;
  uint64_t heldBytes_ = 0;
  int64_t heldLines_ = 0;
  int64_t fileSize_ = 0;  // bytes of whole lines in the file
  int64_t linesInFile_ = 0;
  bool failed_ = false;
  bool closed_ = false;
  Status failure_;
};

}  // namespace tarvik
