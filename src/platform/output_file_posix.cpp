// The POSIX side of output_file.h: output files through descriptors, and the writes to
// standard output.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/output_file.h"
#include "platform/system_sink.h"

namespace tarvik {
namespace {

// Hands `size` bytes to descriptor `fd`; errors name `what`.
Status WriteToDescriptor(int fd, const std::string& what, const char* data, size_t size,
                         size_t* written) {
  auto writeSome = [fd, &what](const char* at, size_t count, size_t* taken) {
    ssize_t n;
    do {
      n = ::write(fd, at, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Status::FromErrno(what, errno);
    *taken = static_cast<size_t>(n);
    return Status::Ok();
  };
  return WriteAll(data, size, written, writeSome,
                  [&what] { return Status::FromErrno(what, ENOSPC); });
}

class PosixSink : public OutputSink {
 public:
  PosixSink(int fd, std::string path, int64_t initialSize)
      : fd_(fd), path_(std::move(path)), initialSize_(initialSize) {}
  ~PosixSink() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status Write(const char* data, size_t size, size_t* written) override {
    return WriteToDescriptor(fd_, path_, data, size, written);
  }

  // Up to kGather pieces in one writev, through the one write loop: what a call leaves of the
  // pieces is offered in the next, the rest of a piece that it took in part first.
  Status WriteGather(std::span<const std::string_view> pieces, size_t* written) override {
    constexpr size_t kGather = 64;
    size_t total = 0;
    for (std::string_view piece : pieces) total += piece.size();
    size_t next = 0;    // the first piece not wholly taken
    size_t inside = 0;  // bytes of it already taken
    auto writeSome = [&](size_t, size_t, size_t* taken) {
      iovec parts[kGather];
      int count = 0;
      for (size_t k = next; k < pieces.size() && count < static_cast<int>(kGather); ++k) {
        const size_t skip = k == next ? inside : 0;
        if (pieces[k].size() == skip) continue;
        parts[count].iov_base = const_cast<char*>(pieces[k].data() + skip);
        parts[count].iov_len = pieces[k].size() - skip;
        ++count;
      }
      ssize_t n;
      do {
        n = ::writev(fd_, parts, count);
      } while (n < 0 && errno == EINTR);
      if (n < 0) return Status::FromErrno(path_, errno);
      *taken = static_cast<size_t>(n);
      size_t left = *taken;
      while (next < pieces.size() && left >= pieces[next].size() - inside) {
        left -= pieces[next].size() - inside;
        inside = 0;
        ++next;
      }
      inside += left;
      return Status::Ok();
    };
    return WriteUntilTaken(total, written, writeSome,
                           [this] { return Status::FromErrno(path_, ENOSPC); });
  }

  Status Truncate(int64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Status::FromErrno(path_, errno);
    return Status::Ok();
  }

  int64_t InitialSize() const override { return initialSize_; }

  Status LockExclusive(const std::function<bool()>& keepWaiting) override {
    // Polled rather than blocking, so that the window stays responsive while it waits.
    constexpr auto kPollInterval = std::chrono::milliseconds(20);
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
      if (errno == EINTR) continue;
      // A file system without locks (ENOLCK, EOPNOTSUPP...) is written unlocked.
      if (errno != EWOULDBLOCK) return Status::Ok();
      if (!keepWaiting()) {
        return Status::Error(Status::Kind::kRefused, path_ + ": held by another run");
      }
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

}  // namespace

Status WriteToStandardOutput(const char* data, size_t size, size_t* written) {
  return WriteToDescriptor(STDOUT_FILENO, kStandardOutputName, data, size, written);
}

OutputOpener& FileSystemOutput() {
  static PosixOutput output;
  return output;
}

}  // namespace tarvik

#endif  // !_WIN32
