#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tarvik::testing {
namespace {

// Names given by the tests are UTF-8 on every system (on Windows a plain std::string would be
// read in the ANSI code page).
std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

TempDir::TempDir() {
#ifdef _WIN32
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (;;) {
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("tarvik-test-" + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(p)) {
      path_ = p;
      break;
    }
  }
#else
  std::string templ = (std::filesystem::temp_directory_path() / "tarvik-test-XXXXXX").string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
#endif
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Prefix() const { return Utf8Of(path_) + "/"; }

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path p = path_ / PathFromUtf8(name);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
  return Prefix() + name;
}

std::string TempDir::Read(const std::string& name) const {
  return ReadFileText(path_ / PathFromUtf8(name));
}

std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tarvik::testing
