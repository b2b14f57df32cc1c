// TempDir: a fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace tarvik::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder with its final separator, in UTF-8, as the run state's folders are held.
  std::string Prefix() const;
  // Writes `bytes` to the file `name` (UTF-8) in the folder and returns its path: Prefix()
  // followed by `name`.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // The whole text of the file `name` in the folder ("" when missing).
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// The whole text of a file ("" when missing).
std::string ReadFileText(const std::filesystem::path& path);

}  // namespace tarvik::testing
