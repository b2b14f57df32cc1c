#include "platform/status.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.h"
#endif

namespace tarvik {
namespace {

Status::Kind KindOfErrno(int errnum) {
  using Kind = Status::Kind;
  switch (errnum) {
    case ENOENT:
      return Kind::kNotFound;
    case EISDIR:
      return Kind::kIsAFolder;
    case ENOTDIR:
      return Kind::kNotAFolder;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return Kind::kNoSpace;
    case EFBIG:
      return Kind::kTooBig;
    case EACCES:
    case EPERM:
    case EROFS:
      return Kind::kRefused;
    case EEXIST:
      return Kind::kExists;
    default:
      return Kind::kOther;
  }
}

}  // namespace

Status Status::FromErrno(const std::string& what, int errnum) {
  return Error(KindOfErrno(errnum), what + ": " + std::strerror(errnum));
}

Status Status::FromErrorCode(const std::string& what, const std::error_code& code) {
  const std::error_condition condition = code.default_error_condition();
  const Kind kind = condition.category() == std::generic_category() ? KindOfErrno(condition.value())
                                                                    : Kind::kOther;
  return Error(kind, what + ": " + code.message());
}

#ifdef _WIN32
namespace {

Status::Kind KindOfWindowsError(unsigned long code) {
  using Kind = Status::Kind;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return Kind::kNotFound;
    case ERROR_DIRECTORY:  // "The directory name is invalid": a file where a folder should be
      return Kind::kNotAFolder;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Kind::kNoSpace;
    case ERROR_FILE_TOO_LARGE:
      return Kind::kTooBig;
    case ERROR_ACCESS_DENIED:  // also what a folder opened as a file gives
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return Kind::kRefused;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Kind::kExists;
    default:
      return Kind::kOther;
  }
}

}  // namespace

Status Status::FromWindowsError(const std::string& what, unsigned long code) {
  wchar_t* text = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length ? std::wstring(text, length) : std::wstring();
  if (text) ::LocalFree(text);
  // The system's texts end in ". " or CR LF; a message box line does not.
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) {
    wide.pop_back();
  }
  std::string message = wide.empty() ? "error " + std::to_string(code) : WideToUtf8(wide);
  return Error(KindOfWindowsError(code), what + ": " + message);
}
#endif

}  // namespace tarvik
