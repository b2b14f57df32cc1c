#include "platform/output_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvik {
namespace {

#ifndef _WIN32
class PosixSink : public OutputSink {
 public:
  PosixSink(int fd, std::string path, int64_t initialSize)
      : fd_(fd), path_(std::move(path)), initialSize_(initialSize) {}
  ~PosixSink() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status Write(const char* data, size_t size, size_t* written) override {
    *written = 0;
    while (*written < size) {
      ssize_t n = ::write(fd_, data + *written, size - *written);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Status::FromErrno(path_, errno);
      }
      if (n == 0) return Status::FromErrno(path_, ENOSPC);
      *written += static_cast<size_t>(n);
    }
    return Status::Ok();
  }

  Status Truncate(int64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Status::FromErrno(path_, errno);
    return Status::Ok();
  }

  int64_t InitialSize() const override { return initialSize_; }

  Status LockExclusive(const std::function<void()>& whileWaiting) override {
    // Polled rather than blocking, so that the window stays responsive while it waits.
    constexpr auto kPollInterval = std::chrono::milliseconds(20);
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
      if (errno == EINTR) continue;
      // A file system without locks (ENOLCK, EOPNOTSUPP...) is written unlocked.
      if (errno != EWOULDBLOCK) return Status::Ok();
      whileWaiting();
      std::this_thread::sleep_for(kPollInterval);
    }
    // The other run may have appended while this one waited.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Status::FromErrno(path_, errno);
    initialSize_ = static_cast<int64_t>(st.st_size);
    return Status::Ok();
  }

  Status Close() override {
    // Closing the descriptor also releases the lock.
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Status::FromErrno(path_, errno);
    return Status::Ok();
  }

 private:
  int fd_;
  std::string path_;
  int64_t initialSize_;
};

class PosixOutput : public OutputOpener {
 public:
  Status OpenForAppend(const std::string& path, std::unique_ptr<OutputSink>* sink) override {
    // O_NONBLOCK: a named pipe in the output's place that no program reads fails at once
    // instead of holding the run in its open. Writes block again as usual once it is open.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return Status::FromErrno(path, errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      int err = errno;
      ::close(fd);
      return Status::FromErrno(path, err);
    }
    *sink = std::make_unique<PosixSink>(fd, path, static_cast<int64_t>(st.st_size));
    return Status::Ok();
  }
};
#else
// Every write goes to the end of the file (offset 0xFFFFFFFF:0xFFFFFFFF), as an append-only
// handle does, while the handle still may cut the file back after a refused write.
class WindowsSink : public OutputSink {
 public:
  WindowsSink(HANDLE file, std::string path, int64_t initialSize)
      : file_(file), path_(std::move(path)), initialSize_(initialSize) {}
  ~WindowsSink() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  }

  Status Write(const char* data, size_t size, size_t* written) override {
    *written = 0;
    while (*written < size) {
      OVERLAPPED atEnd{};
      atEnd.Offset = 0xFFFFFFFF;
      atEnd.OffsetHigh = 0xFFFFFFFF;
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - *written, 1u << 30));
      DWORD n = 0;
      if (!::WriteFile(file_, data + *written, chunk, &n, &atEnd)) {
        return Status::FromWindowsError(path_, ::GetLastError());
      }
      if (n == 0) return Status::FromWindowsError(path_, ERROR_DISK_FULL);
      *written += n;
    }
    return Status::Ok();
  }

  Status Truncate(int64_t size) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!::SetFileInformationByHandle(file_, FileEndOfFileInfo, &end, sizeof end)) {
      return Status::FromWindowsError(path_, ::GetLastError());
    }
    return Status::Ok();
  }

  int64_t InitialSize() const override { return initialSize_; }

  // The lock covers one byte far beyond any data, not the data: like flock it binds only runs
  // that ask for it, so others may still read the file while a run appends (a lock over
  // the data would make every read of it fail).
  Status LockExclusive(const std::function<void()>& whileWaiting) override {
    constexpr auto kPollInterval = std::chrono::milliseconds(20);
    for (;;) {
      OVERLAPPED lockByte{};
      lockByte.Offset = 0xFFFFFFFE;
      lockByte.OffsetHigh = 0x7FFFFFFF;
      if (::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &lockByte)) {
        break;
      }
      // A file system without locks is written unlocked, as on POSIX.
      if (::GetLastError() != ERROR_LOCK_VIOLATION) return Status::Ok();
      whileWaiting();
      std::this_thread::sleep_for(kPollInterval);
    }
    // The other run may have appended while this one waited. Closing the handle releases
    // the lock.
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file_, &size)) return Status::FromWindowsError(path_, ::GetLastError());
    initialSize_ = static_cast<int64_t>(size.QuadPart);
    return Status::Ok();
  }

  Status Close() override {
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(file)) return Status::FromWindowsError(path_, ::GetLastError());
    return Status::Ok();
  }

 private:
  HANDLE file_;
  std::string path_;
  int64_t initialSize_;
};

// `path` is UTF-8, as every path of the run state is.
class WindowsOutput : public OutputOpener {
 public:
  Status OpenForAppend(const std::string& path, std::unique_ptr<OutputSink>* sink) override {
    // OPEN_ALWAYS creates a missing file and keeps an existing one's text. Others may read
    // and append to it meanwhile.
    HANDLE file = ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Status::FromWindowsError(path, ::GetLastError());
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size)) {
      DWORD err = ::GetLastError();
      ::CloseHandle(file);
      return Status::FromWindowsError(path, err);
    }
    *sink = std::make_unique<WindowsSink>(file, path, static_cast<int64_t>(size.QuadPart));
    return Status::Ok();
  }
};
#endif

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

}  // namespace

namespace {

class StandardOutput : public OutputSink {
 public:
  Status Write(const char* data, size_t size, size_t* written) override {
    *written = 0;
    while (*written < size) {
#ifdef _WIN32
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - *written, 1u << 30));
      DWORD n = 0;
      if (!::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), data + *written, chunk, &n, nullptr)) {
        return Status::FromWindowsError("standard output", ::GetLastError());
      }
#else
      ssize_t n = ::write(STDOUT_FILENO, data + *written, size - *written);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Status::FromErrno("standard output", errno);
      }
#endif
      if (n == 0) return Status::FromErrno("standard output", ENOSPC);
      *written += static_cast<size_t>(n);
    }
    return Status::Ok();
  }
  Status Truncate(int64_t) override { return Status::FromErrno("standard output", ESPIPE); }
  int64_t InitialSize() const override { return 0; }
  Status Close() override { return Status::Ok(); }
};

}  // namespace

std::unique_ptr<OutputSink> StandardOutputSink() { return std::make_unique<StandardOutput>(); }

OutputOpener& FileSystemOutput() {
#ifdef _WIN32
  static WindowsOutput output;
#else
  static PosixOutput output;
#endif
  return output;
}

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
