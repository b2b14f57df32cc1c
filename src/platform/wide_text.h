// UTF-8 and UTF-16 (the Windows API's wide text). On Windows the run state's folders, file
// names and messages are UTF-8 like everywhere else; they turn into wide text only at the
// system call, and the system's wide answers (the program's path, the command line, error
// texts, found names) turn back into UTF-8 at once.
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

namespace tarvik {

// Malformed UTF-8 becomes U+FFFD, so no path is silently cut short.
std::wstring Utf8ToWide(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

}  // namespace tarvik

#endif  // _WIN32
