#include "platform/status.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.h"
#endif

namespace tarvik {

Status Status::FromErrno(const std::string& what, int errnum) {
  return Error(what + ": " + std::strerror(errnum));
}

#ifdef _WIN32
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
  return Error(what + ": " + message);
}
#endif

}  // namespace tarvik
