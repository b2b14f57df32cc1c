// Files and folders for the loads: directory search by a wildcard pattern, reading a file
// whole into a fresh buffer, the program's own folder and the folders of an installed
// program's settings and output. The portable parts live in files.cpp; the calls into the
// operating system in files_posix.cpp (and a Windows counterpart beside it).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace tarvik {

// True where the file system ignores letter case in names, so that a folder given in lower
// case names the same folder.
#ifdef _WIN32
inline constexpr bool kPathsIgnoreCase = true;
#else
inline constexpr bool kPathsIgnoreCase = false;
#endif

// True for the characters that end a folder in a path on this system ("/"; on Windows also
// "\" and the ":" of a drive).
bool IsPathSeparator(char c);

// A search pattern split at its last path separator: Folder keeps the separator ("" when the
// pattern has none: the current folder), Mask is the rest.
struct SearchPattern {
  std::string Folder;
  std::string Mask;
};
SearchPattern SplitSearchPattern(std::string_view pattern);

// Whether `name` matches `mask`: "*" stands for any run of characters (also an empty one),
// "?" for exactly one; letters A to Z match either case.
bool MatchesMask(std::string_view mask, std::string_view name);

// One entry that a directory search found.
struct DirEntry {
  std::string Name;      // name inside the searched folder, without the folder
  int64_t Size = 0;      // bytes; 0 for a folder
  bool IsFolder = false;
};

// The entries of pattern's folder whose names match its mask, of every kind (files, folders,
// links and the rest), in the order of NameOrderLess, the same on every system. A folder that
// does not exist or cannot be read has no entries; `*folderError`, when given, then carries the
// system's reason (and stays Ok for a folder that merely holds no matching entry).
std::vector<DirEntry> SearchDirectory(const SearchPattern& pattern, Status* folderError = nullptr);

// The order of names in a listing: byte by byte with the letters a to z taken as A to Z, as
// Windows lists a folder, so "a_1" comes after "A1" and "ab" after "AA"; names that differ
// only in letter case (possible where the file system tells case apart) in byte order.
bool NameOrderLess(std::string_view a, std::string_view b);

// Sorts a listing into NameOrderLess order (used by both systems' SearchDirectory).
void SortByName(std::vector<DirEntry>& entries);

// A file opened read-only for one whole read.
class ReadOnlyFile {
 public:
  // Opens `path` for reading; a folder or anything else that cannot be read as a file is an
  // error carrying the system's text.
  static Status Open(const std::string& path, std::unique_ptr<ReadOnlyFile>* file);

  virtual ~ReadOnlyFile() = default;
  // The file's size in bytes, as it stands now.
  virtual int64_t Size() const = 0;
  // Reads up to `capacity` bytes into `buffer` from the start of the file, stopping early
  // only at its end; `*got` is the number read, also on error.
  Status ReadAll(uint8_t* buffer, int64_t capacity, int64_t* got) {
    return ReadAt(0, buffer, capacity, got);
  }
  // The same from `offset` on. Calls for different parts may run on several threads at once.
  virtual Status ReadAt(int64_t offset, uint8_t* buffer, int64_t capacity, int64_t* got) = 0;
};

// A buffer of `size` + 1 bytes, all zero: room for a file and the zero byte behind it. Null
// when the memory cannot be had.
std::unique_ptr<uint8_t[]> NewDataBuffer(int64_t size);

// Reads up to `size` bytes of `file` (opened from `path`) into a fresh buffer of `size` + 1
// bytes, every byte past those read being zero, as if the buffer were zero-filled before the
// read (only the part the read does not cover is cleared). `*got` is the number of bytes
// read. On error (the memory cannot be had, the read fails) `*buffer` stays empty and the
// status names `path`. With `threads` above 1, a large file is read in as many parts at once
// (the fresh buffer's memory is handed out page by page as the reads first touch it, which
// costs more than the copy itself, and takes no longer on several cores); a part that ends
// early ends the read there, as one read that ends early does.
Status ReadDataBuffer(ReadOnlyFile& file, const std::string& path, int64_t size,
                      std::unique_ptr<uint8_t[]>* buffer, int64_t* got, int threads = 1);

// The folder of the running program, with its final separator. `argv0` is used only when the
// system cannot tell the program's own path.
std::string ProgramFolder(const char* argv0);

// Whether `folder` (the program's, with its final separator) is a system program folder, so
// that the program counts as installed there and writes nothing into it: a folder named "bin"
// (/usr/bin/, /usr/local/bin/, /opt/NAME/bin/); on Windows a folder inside %ProgramFiles% or
// %ProgramFiles(x86)% (letter case ignored).
bool IsSystemProgramFolder(const std::string& folder);

// The folder of a user's own settings (an installed program's, see LocateSettings), with its
// final separator: $XDG_CONFIG_HOME/tarvik/ (when that is an absolute path), else
// $HOME/.config/tarvik/; on Windows %APPDATA%\Tarvik\. Empty when the environment names none.
std::string UserSettingsFolder();

// The user's own folder for the output of an installed program, with its final separator:
// $XDG_DATA_HOME/tarvik/ (when that is an absolute path), else $HOME/.local/share/tarvik/; on
// Windows %LOCALAPPDATA%\Tarvik\. Empty when the environment names none.
std::string UserDataFolder();

// The folder of the settings shared by every user of the computer, with its final separator:
// /etc/tarvik/; empty on Windows, which has none.
std::string SystemSettingsFolder();

// Whether this process can create files in `folder`: access(W_OK) on POSIX; on Windows by
// creating and removing a probe file there (what may be written is set by ACLs, not by the
// folder's attributes). False for a folder that is missing or not a folder.
bool FolderWritable(const std::string& folder);

// Whether this process may write the existing file `path`: access(W_OK) on POSIX (so root may
// write any file but on a read-only file system); on Windows by opening it for writing, which
// its ACL and its read-only attribute decide. An error with the system's text otherwise.
Status CanWriteFile(const std::string& path);

// Gives the file open in `file` the owner, group and permission bits of the file `model`, so
// that it can take that file's place unchanged but for its text. An error when the system
// refuses (only root may give a file away). Nothing to do on Windows, where ReplaceWith keeps
// the replaced file's security and attributes.
Status TakeOwnerAndMode(std::FILE* file, const std::string& model);

// Puts the file `replacement` in the place of the existing file `target` in one step:
// rename() on POSIX, ReplaceFileW on Windows (which keeps the target's ACL and attributes).
// An error carries the system's text and names `target`; `replacement` is then still there.
Status ReplaceWith(const std::string& target, const std::string& replacement);

// Whether `path` names an existing file or folder.
bool PathExists(const std::string& path);

// Whether `path` names an existing folder (or a link to one).
bool IsFolder(const std::string& path);

// Creates `folder` (a path, with or without its final separator) and its missing parents.
Status CreateFolders(const std::string& folder);

// The program's arguments after its own path, as UTF-8. On Windows they are split from the
// wide command line by SplitCommandLine, since `argv` holds them in the ANSI code page, which
// cannot name every folder, and the C library's split takes \" for a quote; elsewhere they
// are `argv` as given.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// A Windows command line split into its arguments (the program's path first): blanks (space,
// TAB) outside double quotes separate them, a double quote starts or ends a quoted part and is
// dropped, and a backslash is an ordinary character, so -s "D:\ama files\" -d "D:\out\"
// gives the two folders whole. "" is an empty argument.
std::vector<std::string> SplitCommandLine(std::string_view line);

// std::fopen for a path of this system (on Windows the UTF-8 path goes through its wide
// form, so names outside the ANSI code page open too). Null with errno set on failure.
// `mode` is "rb" or "wb". A named pipe does not hold the open: it reads as empty, and one
// that no program reads cannot be opened for writing.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Makes a process file-size limit (ulimit -f) refuse writes like a full disk, and a pipe
// whose reader has gone (a log reader ended, `| head`) refuse them with an error, instead of
// ending the program: a refused line is then cut back and reported, and lost messages do not
// stop the run. Front ends call it first.
void IgnoreWriteSignals();

// The folder of a file's path, with its final separator ("" for a bare name).
std::string FolderOf(std::string_view path);

}  // namespace tarvik
