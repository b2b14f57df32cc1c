// The Windows side of output_file.h: output files through handles, and the writes to
// standard output.
// Paths arrive as UTF-8, as every path of the run state is, and reach the system through
// their wide form.
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/output_file.h"
#include "platform/system_sink.h"
#include "platform/wide_text.h"

namespace tarvik {
namespace {

// One WriteFile call of at most 1 GiB (its count is 32 bits wide). `atEnd`: every write goes
// to the end of the file (offset 0xFFFFFFFF:0xFFFFFFFF), as an append-only handle does, while
// the handle still may cut the file back after a refused write.
Status WriteSomeToHandle(HANDLE handle, bool atEnd, const std::string& what, const char* data,
                         size_t size, size_t* taken) {
  OVERLAPPED end{};
  end.Offset = 0xFFFFFFFF;
  end.OffsetHigh = 0xFFFFFFFF;
  DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  DWORD n = 0;
  if (!::WriteFile(handle, data, chunk, &n, atEnd ? &end : nullptr)) {
    return Status::FromWindowsError(what, ::GetLastError());
  }
  *taken = n;
  return Status::Ok();
}

class WindowsSink : public OutputSink {
 public:
  WindowsSink(HANDLE file, std::string path, int64_t initialSize)
      : file_(file), path_(std::move(path)), initialSize_(initialSize) {}
  ~WindowsSink() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  }

  Status Write(const char* data, size_t size, size_t* written) override {
    return WriteAll(
        data, size, written,
        [this](const char* at, size_t count, size_t* taken) {
          return WriteSomeToHandle(file_, /*atEnd=*/true, path_, at, count, taken);
        },
        [this] { return Status::FromWindowsError(path_, ERROR_DISK_FULL); });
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
  Status LockExclusive(const std::function<bool()>& keepWaiting) override {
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
      if (!keepWaiting()) {
        return Status::Error(Status::Kind::kRefused, path_ + ": held by another run");
      }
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

}  // namespace

Status WriteToStandardOutput(const char* data, size_t size, size_t* written) {
  const std::string what = kStandardOutputName;
  return WriteAll(
      data, size, written,
      [&what](const char* at, size_t count, size_t* taken) {
        return WriteSomeToHandle(::GetStdHandle(STD_OUTPUT_HANDLE), /*atEnd=*/false, what, at,
                                 count, taken);
      },
      [&what] { return Status::FromErrno(what, ENOSPC); });
}

OutputOpener& FileSystemOutput() {
  static WindowsOutput output;
  return output;
}

}  // namespace tarvik

#endif  // _WIN32
