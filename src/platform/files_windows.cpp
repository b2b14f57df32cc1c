// The Windows side of files.h. Paths arrive as UTF-8, as every path of the run state is,
// and reach the system through their wide form; found names come back as UTF-8.
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cerrno>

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

  Status ReadAt(int64_t offset, uint8_t* buffer, int64_t capacity, int64_t* got) override {
    *got = 0;
    while (*got < capacity) {
      OVERLAPPED at{};
      const uint64_t from = static_cast<uint64_t>(offset + *got);
      at.Offset = static_cast<DWORD>(from);
      at.OffsetHigh = static_cast<DWORD>(from >> 32);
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

namespace {

// The environment variable `name` as UTF-8; "" when it is not set.
std::string Environment(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  return value ? WideToUtf8(value) : std::string();
}

// `folder` + "\Tarvik\", or "" for an empty folder.
std::string TarvikFolderIn(const std::string& folder) {
  return folder.empty() ? std::string() : folder + "\\Tarvik\\";
}

bool IsSlash(char c) { return c == '\\' || c == '/'; }

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `path` lies inside `folder`: letter case is ignored, and both separators are one.
bool Inside(const std::string& path, std::string folder) {
  while (!folder.empty() && IsSlash(folder.back())) folder.pop_back();
  if (folder.empty() || path.size() <= folder.size() || !IsSlash(path[folder.size()])) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (IsSlash(path[i]) ? !IsSlash(folder[i]) : FoldCase(path[i]) != FoldCase(folder[i]))
      return false;
  }
  return true;
}

}  // namespace

bool IsSystemProgramFolder(const std::string& folder) {
  for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
    if (Inside(folder, Environment(name))) return true;
  }
  return false;
}

std::string UserSettingsFolder() { return TarvikFolderIn(Environment(L"APPDATA")); }

std::string UserDataFolder() { return TarvikFolderIn(Environment(L"LOCALAPPDATA")); }

std::string SystemSettingsFolder() { return std::string(); }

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

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Status CanWriteFile(const std::string& path) {
  // Opened for writing and closed again at once, changing nothing: the file's ACL, its
  // read-only attribute and another program holding it open without sharing all refuse.
  HANDLE file = ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Status::FromWindowsError(path, ::GetLastError());
  ::CloseHandle(file);
  return Status::Ok();
}

Status TakeOwnerAndMode(std::FILE*, const std::string&) { return Status::Ok(); }

Status ReplaceWith(const std::string& target, const std::string& replacement) {
  if (!::ReplaceFileW(Utf8ToWide(target).c_str(), Utf8ToWide(replacement).c_str(), nullptr,
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return Status::FromWindowsError(target, ::GetLastError());
  }
  return Status::Ok();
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

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return ::_wfopen(Utf8ToWide(path).c_str(), Utf8ToWide(mode).c_str());
}

}  // namespace tarvik

#endif  // _WIN32
