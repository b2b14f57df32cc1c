// Status: the outcome of a file-system operation: success, or an error of a kind with the
// system's own error text. The user sees the text; code and tests that must tell errors
// apart look at the kind, which reads the same on every system.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace tarvik {

class Status {
 public:
  enum class Kind : uint8_t {
    kOk,
    kNotFound,    // the file, or a folder of its path, does not exist
    kIsAFolder,   // a folder where a file was wanted
    kNotAFolder,  // a file where a folder of the path was wanted
    kNoSpace,     // the disk (or the user's quota) is full
    kTooBig,      // the file would grow beyond what the system or a limit (ulimit -f) allows
    kRefused,     // no permission, a read-only medium, or the file is held by another program
    kExists,      // something of that name is there already
    kOther,
  };

  Status() = default;
  static Status Ok() { return Status(); }
  // An error whose text is shown to the user as it stands. REQUIRES: `kind` is not kOk.
  static Status Error(Kind kind, std::string message) { return Status(kind, std::move(message)); }
  // An error from the C library: "<what>: <strerror(errnum)>", its kind from `errnum`.
  static Status FromErrno(const std::string& what, int errnum);
  // An error of the standard library: "<what>: <code.message()>", its kind from the errno
  // value the code stands for (kOther when it stands for none).
  static Status FromErrorCode(const std::string& what, const std::error_code& code);
#ifdef _WIN32
  // An error of the Windows API: "<what>: <the system's text for GetLastError()'s code>", its
  // kind from `code`.
  static Status FromWindowsError(const std::string& what, unsigned long code);
#endif

  bool ok() const { return kind_ == Kind::kOk; }
  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }

 private:
  Status(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_ = Kind::kOk;
  std::string message_;
};

}  // namespace tarvik
