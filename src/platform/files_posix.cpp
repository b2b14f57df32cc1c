// The POSIX side of files.h.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/files.h"

namespace tarvik {
namespace {

class PosixReadOnlyFile : public ReadOnlyFile {
 public:
  PosixReadOnlyFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixReadOnlyFile() override { ::close(fd_); }
  PosixReadOnlyFile(const PosixReadOnlyFile&) = delete;
  PosixReadOnlyFile& operator=(const PosixReadOnlyFile&) = delete;

  int64_t Size() const override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
  }

  Status ReadAt(int64_t offset, uint8_t* buffer, int64_t capacity, int64_t* got) override {
    *got = 0;
    while (*got < capacity) {
      size_t want = static_cast<size_t>(std::min<int64_t>(capacity - *got, 1 << 30));
      ssize_t n = ::pread(fd_, buffer + *got, want, static_cast<off_t>(offset + *got));
      if (n < 0) {
        if (errno == EINTR) continue;
        return Status::FromErrno(path_, errno);
      }
      if (n == 0) break;
      *got += n;
    }
    return Status::Ok();
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

std::vector<DirEntry> SearchDirectory(const SearchPattern& pattern, Status* folderError) {
  std::vector<DirEntry> entries;
  std::string folder = pattern.Folder.empty() ? std::string("./") : pattern.Folder;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    if (folderError) *folderError = Status::FromErrno(folder, errno);
    return entries;
  }
  if (folderError) *folderError = Status::Ok();
  while (const dirent* e = ::readdir(dir)) {
    if (!MatchesMask(pattern.Mask, e->d_name)) continue;
    DirEntry entry;
    entry.Name = e->d_name;
    std::string path = folder + entry.Name;
    struct stat st {};
    // A link reports what it points at; one that points nowhere reports itself.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) continue;
    entry.IsFolder = S_ISDIR(st.st_mode);
    entry.Size = entry.IsFolder ? 0 : static_cast<int64_t>(st.st_size);
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  SortByName(entries);
  return entries;
}

Status ReadOnlyFile::Open(const std::string& path, std::unique_ptr<ReadOnlyFile>* file) {
  // O_NONBLOCK: a named pipe matching a day's mask would otherwise hold the open until some
  // program writes into it. Reads block again as usual once it is open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Status::FromErrno(path, errno);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return Status::FromErrno(path, err);
  }
  *file = std::make_unique<PosixReadOnlyFile>(fd, path);
  return Status::Ok();
}

std::string ProgramFolder(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path = n > 0 ? std::string(buf, static_cast<size_t>(n))
                           : std::string(argv0 ? argv0 : "");
  std::string folder = FolderOf(path);
  return folder.empty() ? std::string("./") : folder;
}

bool IsSystemProgramFolder(const std::string& folder) {
  // The folder's own name, whatever the prefix above it.
  std::string_view path(folder);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return slash != std::string_view::npos && path.substr(slash + 1) == "bin";
}

namespace {

// $`xdg`/tarvik/ when it is an absolute path, else $HOME/`fallback`/tarvik/.
std::string XdgFolder(const char* xdg, const char* fallback) {
  const char* value = std::getenv(xdg);
  if (value && value[0] == '/') return std::string(value) + "/tarvik/";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/" + fallback + "/tarvik/";
  return std::string();
}

}  // namespace

std::string UserSettingsFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string UserDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string SystemSettingsFolder() { return "/etc/tarvik/"; }

bool FolderWritable(const std::string& folder) {
  struct stat st {};
  const std::string path = folder.empty() ? std::string(".") : folder;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status CanWriteFile(const std::string& path) {
  if (::access(path.c_str(), W_OK) != 0) return Status::FromErrno(path, errno);
  return Status::Ok();
}

Status TakeOwnerAndMode(std::FILE* file, const std::string& model) {
  struct stat want {};
  if (::stat(model.c_str(), &want) != 0) return Status::FromErrno(model, errno);
  const int fd = ::fileno(file);
  struct stat have {};
  if (::fstat(fd, &have) != 0) return Status::FromErrno(model, errno);
  // Giving a file to another owner or group needs root (or membership of the group), so it is
  // asked for only when the new file differs.
  if ((have.st_uid != want.st_uid || have.st_gid != want.st_gid) &&
      ::fchown(fd, want.st_uid, want.st_gid) != 0) {
    return Status::FromErrno(model, errno);
  }
  if (::fchmod(fd, want.st_mode & 07777) != 0) return Status::FromErrno(model, errno);
  return Status::Ok();
}

Status ReplaceWith(const std::string& target, const std::string& replacement) {
  if (::rename(replacement.c_str(), target.c_str()) != 0) return Status::FromErrno(target, errno);
  return Status::Ok();
}

Status CreateFolders(const std::string& folder) {
  // Every prefix that ends before a "/", then the whole text; the first refusal that leaves
  // the folder missing is the error.
  int err = ENOENT;
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    const std::string path = folder.substr(0, i);
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) continue;
    err = errno;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Status::Ok();
  return Status::FromErrno(folder, err);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc <= 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  // As fopen for "r..." and "w...", but opened with O_NONBLOCK: a named pipe in the file's
  // place reads as empty, or cannot be written, at once, instead of holding the program in
  // its open. Reads and writes block again as usual once it is open.
  const bool write = mode[0] == 'w';
  const int flags = (write ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) {
    int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

void IgnoreWriteSignals() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace tarvik

#endif  // !_WIN32
