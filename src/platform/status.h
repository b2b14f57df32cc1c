// Status: the outcome of a file-system operation, with the system's own error text.
#pragma once

#include <string>
#include <utility>

namespace tarvik {

class Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  // An error whose text is shown to the user as it stands (the system's own wording).
  static Status Error(std::string message) { return Status(std::move(message)); }
  // An error from the C library: "<what>: <strerror(errnum)>".
  static Status FromErrno(const std::string& what, int errnum);
#ifdef _WIN32
  // An error of the Windows API: "<what>: <the system's text for GetLastError()'s code>".
  static Status FromWindowsError(const std::string& what, unsigned long code);
#endif

  bool ok() const { return !failed_; }
  const std::string& message() const { return message_; }

 private:
  explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}
  bool failed_ = false;
  std::string message_;
};

}  // namespace tarvik
