// The portable part of output_file.h: the output writer, the files held in memory and the
// standard output sink. The system's own files, and the writes to standard output, are in
// output_file_posix.cpp and output_file_windows.cpp.
#include "platform/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/system_sink.h"

namespace tarvik {

Status OutputSink::WriteGather(std::span<const std::string_view> pieces, size_t* written) {
  *written = 0;
  for (std::string_view piece : pieces) {
    size_t took = 0;
    Status status = Write(piece.data(), piece.size(), &took);
    *written += took;
    if (!status.ok()) return status;
  }
  return Status::Ok();
}
namespace {

class MemorySink : public OutputSink {
 public:
  MemorySink(MemoryOutput* owner, std::string* text, std::string path)
      : owner_(owner), text_(text), path_(std::move(path)), initialSize_(text->size()) {}

  Status Write(const char* data, size_t size, size_t* written) override {
    size_t take = size;
    if (owner_->FailAfterBytes >= 0) {
      int64_t room = std::max<int64_t>(0, owner_->FailAfterBytes - owner_->BytesTaken);
      take = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(size)));
    }
    text_->append(data, take);
    owner_->BytesTaken += static_cast<int64_t>(take);
    *written = take;
    if (take < size) return Status::FromErrno(path_, ENOSPC);
    return Status::Ok();
  }

  Status Truncate(int64_t size) override {
    if (owner_->FailTruncate) return Status::FromErrno(path_, EIO);
    text_->resize(static_cast<size_t>(size));
    return Status::Ok();
  }

  int64_t InitialSize() const override { return static_cast<int64_t>(initialSize_); }

  Status Close() override {
    if (owner_->FailClose) return Status::FromErrno(path_, EIO);
    return Status::Ok();
  }

 private:
  MemoryOutput* owner_;
  std::string* text_;
  std::string path_;
  size_t initialSize_;
};

// Written as it stands (no line-end translation), never cut back, never closed.
class StandardOutput : public OutputSink {
 public:
  Status Write(const char* data, size_t size, size_t* written) override {
    return WriteToStandardOutput(data, size, written);
  }
  Status Truncate(int64_t) override { return Status::FromErrno(kStandardOutputName, ESPIPE); }
  int64_t InitialSize() const override { return 0; }
  Status Close() override { return Status::Ok(); }
};

}  // namespace

std::unique_ptr<OutputSink> StandardOutputSink() { return std::make_unique<StandardOutput>(); }

Status MemoryOutput::OpenForAppend(const std::string& path, std::unique_ptr<OutputSink>* sink) {
  if (FailOpen) return Status::FromErrno(path, ENOENT);
  *sink = std::make_unique<MemorySink>(this, &Files[path], path);
  return Status::Ok();
}

OutputWriter::OutputWriter(std::unique_ptr<OutputSink> sink, size_t bufferSize)
    : sink_(std::move(sink)), bufferSize_(bufferSize), fileSize_(sink_->InitialSize()) {
  // EndLine hands the lines over as soon as bufferSize_ bytes are held, so the buffer needs
  // room for bufferSize_ plus one line; a longer line than this slack grows it once.
  capacity_ = bufferSize_ + kLineSlack;
  buffer_.reset(new char[capacity_]);
  lineEnds_.reserve(bufferSize_ / 64 + 16);
}

OutputWriter::~OutputWriter() {
  if (!closed_) Close();
}

void OutputWriter::Put(std::string_view text) {
  char* at = Room(text.size());
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  size_ += text.size();
}

void OutputWriter::Grow(size_t size) {
  size_t capacity = std::max(capacity_ * 2, size_ + size);
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (size_ != 0) std::memcpy(grown.get(), buffer_.get(), size_);
  buffer_ = std::move(grown);
  capacity_ = capacity;
}

Status OutputWriter::EndLineAndFlush() {
  if (writeFailed_) {
    size_ = lineStart_;
    return failure_;
  }
  char* at = Room(2);
  at[0] = '\r';
  at[1] = '\n';
  size_ += 2;
  lineEnds_.push_back(size_);
  lineStart_ = size_;
  if (size_ < bufferSize_) return Status::Ok();
  Status status = Flush();
  // The line just ended was not taken: it does not count among the lost ones.
  if (!status.ok() && linesLost_ > 0) --linesLost_;
  return status;
}

Status OutputWriter::Flush() {
  // Only whole lines are handed over; a line still being composed stays in the buffer.
  size_t whole = lineStart_;
  size_t written = 0;
  Status status = sink_->Write(buffer_.get(), whole, &written);
  if (status.ok()) {
    fileSize_ += static_cast<int64_t>(whole);
    if (size_ > whole) std::memmove(buffer_.get(), buffer_.get() + whole, size_ - whole);
    size_ -= whole;
    lineEnds_.clear();
    lineStart_ = size_;
    return status;
  }
  // Keep the lines that reached the file whole; cut off the part of the first one that did not.
  auto firstCut = std::upper_bound(lineEnds_.begin(), lineEnds_.end(), written);
  size_t kept = firstCut == lineEnds_.begin() ? 0 : *(firstCut - 1);
  linesLost_ = static_cast<int64_t>(lineEnds_.end() - firstCut);
  fileSize_ += static_cast<int64_t>(kept);
  if (kept != written) sink_->Truncate(fileSize_);  // best effort: the disk may refuse this too
  size_ = 0;
  lineEnds_.clear();
  lineStart_ = 0;
  writeFailed_ = true;
  failure_ = status;
  return status;
}

Status OutputWriter::Close() {
  closed_ = true;
  // A write refused earlier was reported by EndLine already.
  Status flushed = writeFailed_ ? Status::Ok() : Flush();
  Status closedStatus = sink_->Close();
  return flushed.ok() ? closedStatus : flushed;
}

}  // namespace tarvik
