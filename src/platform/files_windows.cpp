// The Windows side of files.h. Paths arrive as UTF-8, as every path of the run state is,
// and reach the system through their wide form; found names come back as UTF-8.
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/wide_text.h"

namespace tarvik {
namespace {

class WindowsReadOnlyFile : public ReadOnlyFile {
 public:
  WindowsReadOnlyFile(HANDLE file, std::string path) : file_(file), path_(std::move(path)) {}
  ~WindowsReadOnlyFile() override { ::CloseHandle(file_); }
  WindowsReadOnlyFile(const WindowsReadOnlyFile&) = delete;
  WindowsReadOnlyFile& operator=(const WindowsReadOnlyFile&) = delete;

  int64_t Size() const override {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file_, &size)) return 0;
    return static_cast<int64_t>(size.QuadPart);
  }

  Status ReadAll(uint8_t* buffer, int64_t capacity, int64_t* got) override {
    *got = 0;
    while (*got < capacity) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(static_cast<uint64_t>(*got));
      at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(*got) >> 32);
      DWORD want = static_cast<DWORD>(std::min<int64_t>(capacity - *got, 1 << 30));
      DWORD n = 0;
      if (!::ReadFile(file_, buffer + *got, want, &n, &at)) {
        DWORD err = ::GetLastError();
        if (err == ERROR_HANDLE_EOF) break;
        return Status::FromWindowsError(path_, err);
      }
      if (n == 0) break;
      *got += n;
    }
    return Status::Ok();
  }

 private:
  HANDLE file_;
  std::string path_;
};

}  // namespace

std::vector<DirEntry> SearchDirectory(const SearchPattern& pattern, Status* folderError) {
  std::vector<DirEntry> entries;
  // Every name is listed and matched here, as on POSIX: the system's own matching would
  // also match the short 8.3 names ("*.ama" finding "x.amax" through "X~1.AMA").
  const std::string folder = pattern.Folder.empty() ? std::string(".\\") : pattern.Folder;
  std::wstring all = Utf8ToWide(folder);
  all += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileExW(all.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (folderError) *folderError = Status::Ok();
  if (search == INVALID_HANDLE_VALUE) {
    // "No file" is a folder (a drive's root) that holds nothing at all.
    const DWORD err = ::GetLastError();
    if (folderError && err != ERROR_FILE_NOT_FOUND)
      *folderError = Status::FromWindowsError(folder, err);
    return entries;
  }
  do {
    std::string name = WideToUtf8(found.cFileName);
    if (!MatchesMask(pattern.Mask, name)) continue;
    DirEntry entry;
    entry.Name = std::move(name);
    entry.IsFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.Size = entry.IsFolder ? 0
                                : static_cast<int64_t>(
                                      static_cast<uint64_t>(found.nFileSizeHigh) << 32 |
                                      found.nFileSizeLow);
    entries.push_back(std::move(entry));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  SortByName(entries);
  return entries;
}

Status ReadOnlyFile::Open(const std::string& path, std::unique_ptr<ReadOnlyFile>* file) {
  // Others may read the file meanwhile, but none may have it open for writing: a file the
  // exchange is still writing fails to open and is not converted half-written.
  HANDLE handle = ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                                nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Status::FromWindowsError(path, ::GetLastError());
  *file = std::make_unique<WindowsReadOnlyFile>(handle, path);
  return Status::Ok();
}

// Windows raises no signal for either: a refused write is an error of its own.
void IgnoreWriteSignals() {}

std::string ProgramFolder(const char* argv0) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) {
      path = Utf8ToWide(argv0 ? argv0 : "");
      break;
    }
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // cut short: try a longer buffer
  }
  std::string folder = FolderOf(WideToUtf8(path));
  return folder.empty() ? std::string(".\\") : folder;
}

std::string UserSettingsFolder() {
  const wchar_t* appData = ::_wgetenv(L"APPDATA");
  if (!appData || appData[0] == L'\0') return std::string();
  return WideToUtf8(appData) + "\\Tarvik\\";
}

bool FolderWritable(const std::string& folder) {
  const DWORD attributes = ::GetFileAttributesW(Utf8ToWide(folder.empty() ? "." : folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  std::string probe = folder;
  if (!probe.empty() && !IsPathSeparator(probe.back())) probe += '\\';
  probe += "tarvik-write-probe-" + std::to_string(::GetCurrentProcessId()) + ".tmp";
  HANDLE file = ::CreateFileW(Utf8ToWide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

bool PathExists(const std::string& path) {
  return ::GetFileAttributesW(Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Status CreateFolders(const std::string& folder) {
  // Every prefix that ends before a separator, then the whole text. A prefix that cannot be
  // made ("\\\\server", a drive) is no error as long as the folder itself comes to be.
  DWORD err = ERROR_PATH_NOT_FOUND;
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/' && folder[i] != '\\') continue;
    const std::wstring path = Utf8ToWide(folder.substr(0, i));
    if (::CreateDirectoryW(path.c_str(), nullptr)) continue;
    err = ::GetLastError();
  }
  const DWORD attributes = ::GetFileAttributesW(Utf8ToWide(folder).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Status::Ok();
  }
  return Status::FromWindowsError(folder, err);
}

std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> args = SplitCommandLine(WideToUtf8(::GetCommandLineW()));
  if (!args.empty()) args.erase(args.begin());  // the program's own path
  return args;
}

// The run state's paths are UTF-8 here too; the wide form is made at each call.
std::string PathFromSettingsText(std::string_view bytes) { return Cp1251ToUtf8(bytes); }
std::string SettingsTextFromPath(std::string_view path) { return Utf8ToCp1251(path); }

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return ::_wfopen(Utf8ToWide(path).c_str(), Utf8ToWide(mode).c_str());
}

}  // namespace tarvik

#endif  // _WIN32
