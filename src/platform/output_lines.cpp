#include "platform/output_lines.h"

#include <algorithm>

namespace tarvik {
namespace {

// The Id of the block that CopyHeld makes of the lines it copies.
constexpr uint64_t kCopied = UINT64_MAX;

// Where line `i` of a block begins.
uint32_t LineStart(const LineBlock& block, size_t i) { return i == 0 ? 0 : block.Ends[i - 1]; }

}  // namespace

OutputLines::OutputLines(std::unique_ptr<OutputSink> sink, size_t bufferSize)
    : sink_(std::move(sink)), bufferSize_(bufferSize), fileSize_(sink_->InitialSize()) {}

OutputLines::~OutputLines() {
  if (!closed_) Close();
}

Status OutputLines::Append(const LineBlock& block, size_t first, size_t last, size_t* handled) {
  *handled = 0;
  if (failed_) return failure_;
  size_t i = first;
  while (i < last) {
    // An OutputWriter hands its lines over at the first line end where it holds at least
    // bufferSize_ bytes.
    const uint64_t start = LineStart(block, i);
    const uint64_t need = bufferSize_ > heldBytes_ ? bufferSize_ - heldBytes_ : 0;
    const uint32_t* end = std::lower_bound(block.Ends + i, block.Ends + last, start + need,
                                           [](uint32_t e, uint64_t v) { return e < v; });
    const size_t upTo = end == block.Ends + last ? last : static_cast<size_t>(end - block.Ends) + 1;
    // Lines that follow on from the last ones held of the same block join their piece, so
    // that a block handed on in many calls (between the boxes of its records) is still
    // written in one piece.
    if (!held_.empty() && held_.back().Block.Id == block.Id && held_.back().Block.Text == block.Text &&
        held_.back().Last == i) {
      held_.back().Last = upTo;
    } else {
      held_.push_back({block, i, upTo});
    }
    heldBytes_ += block.Ends[upTo - 1] - start;
    heldLines_ += static_cast<int64_t>(upTo - i);
    if (end == block.Ends + last) break;
    Status s = Flush();
    if (!s.ok()) {
      *handled = upTo - first;
      return s;
    }
    i = upTo;
  }
  *handled = last - first;
  return Status::Ok();
}

uint64_t OutputLines::OldestHeld() const {
  // The lines CopyHeld took need no block; those appended after them do.
  for (const Piece& piece : held_) {
    if (piece.Block.Id != kCopied) return piece.Block.Id;
  }
  return UINT64_MAX;
}

void OutputLines::CopyHeld() {
  if (held_.empty() || (held_.size() == 1 && held_[0].Block.Id == kCopied)) return;
  std::vector<char> text;
  std::vector<uint32_t> ends;
  text.reserve(heldBytes_);
  ends.reserve(static_cast<size_t>(heldLines_));
  for (const Piece& piece : held_) {
    const uint32_t from = LineStart(piece.Block, piece.First);
    const uint32_t base = static_cast<uint32_t>(text.size());
    text.insert(text.end(), piece.Block.Text + from, piece.Block.Text + piece.Block.Ends[piece.Last - 1]);
    for (size_t i = piece.First; i < piece.Last; ++i) ends.push_back(base + piece.Block.Ends[i] - from);
  }
  copiedText_ = std::move(text);
  copiedEnds_ = std::move(ends);
  held_.assign(1, Piece{{copiedText_.data(), copiedEnds_.data(), kCopied}, 0, copiedEnds_.size()});
}

Status OutputLines::Flush() {
  // All the pieces in one call of the system where it can take them so.
  pieces_.clear();
  for (const Piece& piece : held_) {
    const uint32_t from = LineStart(piece.Block, piece.First);
    pieces_.emplace_back(piece.Block.Text + from, piece.Block.Ends[piece.Last - 1] - from);
  }
  size_t took = 0;
  Status status = sink_->WriteGather(pieces_, &took);
  const uint64_t written = took;
  if (status.ok()) {
    fileSize_ += static_cast<int64_t>(heldBytes_);
    linesInFile_ += heldLines_;
  } else {
    // Keep the lines that reached the file whole; cut off the part of the first one that
    // did not.
    uint64_t offset = 0;
    uint64_t kept = 0;
    for (const Piece& piece : held_) {
      const uint32_t from = LineStart(piece.Block, piece.First);
      const uint32_t* begin = piece.Block.Ends + piece.First;
      const uint32_t* end = piece.Block.Ends + piece.Last;
      const uint32_t* cut = std::upper_bound(begin, end, written - offset + from,
                                             [](uint64_t v, uint32_t e) { return v < e; });
      if (cut != begin) kept = offset + cut[-1] - from;
      linesInFile_ += cut - begin;
      if (cut != end) break;
      offset += end[-1] - from;
    }
    fileSize_ += static_cast<int64_t>(kept);
    if (kept != written) sink_->Truncate(fileSize_);  // best effort: the disk may refuse this too
    failed_ = true;
    failure_ = status;
  }
  held_.clear();
  heldBytes_ = 0;
  heldLines_ = 0;
  return status;
}

Status OutputLines::Close() {
  closed_ = true;
  Status flushed = failed_ || held_.empty() ? Status::Ok() : Flush();
  Status closedStatus = sink_->Close();
  return flushed.ok() ? closedStatus : flushed;
}

}  // namespace tarvik
