#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>

#include <cstdint>
#endif

namespace tarvik {

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\' || c == ':';
#else
  return c == '/';
#endif
}

SearchPattern SplitSearchPattern(std::string_view pattern) {
  size_t cut = pattern.size();
  while (cut > 0 && !IsPathSeparator(pattern[cut - 1])) --cut;
  return SearchPattern{std::string(pattern.substr(0, cut)), std::string(pattern.substr(cut))};
}

std::string FolderOf(std::string_view path) { return SplitSearchPattern(path).Folder; }

namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows compares names in capitals: "_" (after "Z") sorts after every letter.
unsigned char UpperAscii(char c) {
  return static_cast<unsigned char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool NameOrderLess(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = UpperAscii(a[i]), y = UpperAscii(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

void SortByName(std::vector<DirEntry>& entries) {
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& x, const DirEntry& y) { return NameOrderLess(x.Name, y.Name); });
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) return args;
    std::string arg;
    bool quoted = false;
    for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else {
        arg += line[i];
      }
    }
    args.push_back(std::move(arg));
  }
}

bool MatchesMask(std::string_view mask, std::string_view name) {
  // Greedy matching with one backtrack point: the last "*" seen and where in the name it
  // began to match. Linear in practice, never exponential.
  size_t m = 0, n = 0;
  size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || FoldCase(mask[m]) == FoldCase(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::unique_ptr<uint8_t[]> NewDataBuffer(int64_t size) {
  // new T[]() value-initialises: every byte is zero.
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]());
}

namespace {

// Reads `size` bytes from the start of `file` into `bytes` in `parts` parts at once, one
// thread each. `*got` is where the first part that ended early ended (what one read from the
// start would have got); the first error in the file's order is the result.
Status ReadInParts(ReadOnlyFile& file, uint8_t* bytes, int64_t size, int parts, int64_t* got) {
  struct Part {
    int64_t From = 0;
    int64_t Size = 0;
    int64_t Got = 0;
    Status Result;
  };
  std::vector<Part> plan;
  const int64_t each = (size + parts - 1) / parts;
  for (int64_t from = 0; from < size; from += each) {
    Part part;
    part.From = from;
    part.Size = std::min(each, size - from);
    plan.push_back(part);
  }
  {
    std::vector<std::thread> readers;
    for (size_t i = 1; i < plan.size(); ++i) {
      readers.emplace_back([&file, bytes, &part = plan[i]] {
        part.Result = file.ReadAt(part.From, bytes + part.From, part.Size, &part.Got);
      });
    }
    Part& first = plan[0];
    first.Result = file.ReadAt(first.From, bytes, first.Size, &first.Got);
    for (std::thread& reader : readers) reader.join();
  }
  *got = 0;
  for (const Part& part : plan) {
    *got += part.Got;
    if (!part.Result.ok()) return part.Result;
    if (part.Got < part.Size) break;
  }
  return Status::Ok();
}

}  // namespace

Status ReadDataBuffer(ReadOnlyFile& file, const std::string& path, int64_t size,
                      std::unique_ptr<uint8_t[]>* buffer, int64_t* got, int threads) {
  *got = 0;
  const size_t room = static_cast<size_t>(size) + 1;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[room]);
  if (!bytes) return Status::FromErrno(path, ENOMEM);
#ifdef __linux__
  // A large file is read into fresh memory, which the system hands out page by page as the
  // read touches it: in pages of 2 MiB where it can, rather than of 4 KiB, that is 512 times
  // fewer of these faults. Only a hint; the read works the same when it is not taken.
  constexpr size_t kHugePage = size_t{2} << 20;
  if (room >= 4 * kHugePage) {
    const auto begin = reinterpret_cast<uintptr_t>(bytes.get());
    const uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = (begin + room) & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
#endif
  // Parts of at least 8 MiB: a smaller file costs more in threads than it gains.
  constexpr int64_t kPartBytes = int64_t{8} << 20;
  // More than eight at once gained nothing more here (the system's page handling is shared).
  constexpr int kMostParts = 8;
  const int parts = static_cast<int>(
      std::clamp<int64_t>(size / kPartBytes, 1, std::clamp(threads, 1, kMostParts)));
  Status s = parts > 1 ? ReadInParts(file, bytes.get(), size, parts, got)
                       : file.ReadAll(bytes.get(), size, got);
  if (!s.ok()) return s;
  std::memset(bytes.get() + *got, 0, room - static_cast<size_t>(*got));
  *buffer = std::move(bytes);
  return Status::Ok();
}

}  // namespace tarvik
