// tarvik-gen: writes generated AMA files for tests, benchmarks and samples.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "amagen/amagen.h"
#include "platform/calendar.h"
#include "platform/files.h"

namespace {

constexpr const char kUsage[] =
    "usage: tarvik-gen [options] -o FILE-OR-FOLDER\n"
    "Writes generated AMA call records, the same bytes for the same options.\n"
    "\n"
    "  --seed N          seed of the generator (default 1)\n"
    "  --records N       number of call records (default 100)\n"
    "  --mix KIND        realistic (default), worst or every\n"
    "  --damage KIND     none (default), unknown-id, zero-bytes, cut-record or short-tail;\n"
    "                    applied to each file written\n"
    "  --date YYYY-MM-DD day of the calls and of the file names (default 2026-01-05)\n"
    "  --first-index N   record index of the first record (default 1)\n"
    "  --split N         write N files into the folder given by -o, named\n"
    "                    ama_YYYYMMDD_01.ama and so on (up to 9999 files), the\n"
    "                    records spread over them\n"
    "  -o PATH           the file to write, or the folder with --split\n"
    "  --help            this text\n";

// A command line that makes no sense: exit code 2.
int Fail(const std::string& message) {
  std::fprintf(stderr, "tarvik-gen: %s\n", message.c_str());
  std::fprintf(stderr, "Try 'tarvik-gen --help'.\n");
  return 2;
}

// A file or folder that cannot be written: exit code 1.
int FailWrite(const std::string& message) {
  std::fprintf(stderr, "tarvik-gen: %s\n", message.c_str());
  return 1;
}

// The arguments are UTF-8 on every system; a path made of a plain std::string would be read in
// the ANSI code page on Windows.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

template <typename T>
bool ParseNumber(std::string_view text, T* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
               std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
  }
  if (!out) {
    *error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  amagen::Options options;
  std::string output;
  int split = 0;
  tarvik::Date date{options.Year, options.Month, options.Day};

  // As our other programs split them (on Windows a backslash is an ordinary character).
  const std::vector<std::string> args = tarvik::ProgramArguments(argc, argv);
  const int count = static_cast<int>(args.size());
  for (int i = 0; i < count; ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    const bool takesValue = arg == "--seed" || arg == "--records" || arg == "--mix" ||
                            arg == "--damage" || arg == "--date" || arg == "--first-index" ||
                            arg == "--split" || arg == "-o";
    if (!takesValue) return Fail("unknown option '" + std::string(arg) + "'");
    if (i + 1 >= count) return Fail("option '" + std::string(arg) + "' needs a value");
    const std::string_view value = args[++i];
    const std::string bad = "bad value '" + std::string(value) + "' for " + std::string(arg);
    if (arg == "--seed") {
      if (!ParseNumber(value, &options.Seed)) return Fail(bad + " (a number expected)");
    } else if (arg == "--records") {
      if (!ParseNumber(value, &options.Records) || options.Records < 0) {
        return Fail(bad + " (0 or more expected)");
      }
    } else if (arg == "--first-index") {
      if (!ParseNumber(value, &options.FirstIndex)) return Fail(bad + " (a number expected)");
    } else if (arg == "--split") {
      if (!ParseNumber(value, &split) || split < 1 || split > 9999) {
        return Fail(bad + " (1 to 9999 expected)");
      }
    } else if (arg == "--mix") {
      auto mix = amagen::ParseMix(value);
      if (!mix) return Fail(bad + " (realistic, worst or every expected)");
      options.Mix = *mix;
    } else if (arg == "--damage") {
      auto damage = amagen::ParseDamage(value);
      if (!damage) {
        return Fail(bad + " (none, unknown-id, zero-bytes, cut-record or short-tail expected)");
      }
      options.Damage = *damage;
    } else if (arg == "--date") {
      const std::string text(value);
      if (!tarvik::ParseIsoDate(text.c_str(), &date) || date.Year < 2000 || date.Year > 2255) {
        return Fail(bad + " (a date YYYY-MM-DD from 2000 to 2255 expected)");
      }
    } else {
      output = std::string(value);
    }
  }
  if (output.empty()) return Fail("no output given (-o FILE, or -o FOLDER with --split)");
  options.Year = date.Year;
  options.Month = date.Month;
  options.Day = date.Day;

  std::string error;
  if (split == 0) {
    amagen::File file = amagen::Generate(options);
    if (!WriteFile(PathOf(output), file.Bytes, &error)) return FailWrite(error);
    std::printf("tarvik-gen: %zu records, %zu bytes to %s\n", file.Records.size(),
                file.Bytes.size(), output.c_str());
    return 0;
  }

  std::error_code ec;
  std::filesystem::create_directories(PathOf(output), ec);
  if (!std::filesystem::is_directory(PathOf(output))) {
    return FailWrite("cannot make the folder " + output + (ec ? ": " + ec.message() : ""));
  }
  std::vector<amagen::File> files =
      amagen::SplitIntoFiles(amagen::GenerateRecords(options), split, options.Damage, options.Seed);
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d", date.Year, date.Month, date.Day);
  for (size_t part = 0; part < files.size(); ++part) {
    char name[64];
    std::snprintf(name, sizeof name, "ama_%s_%02zu.ama", stamp, part + 1);
    const std::filesystem::path path = PathOf(output) / name;
    if (!WriteFile(path, files[part].Bytes, &error)) return FailWrite(error);
    std::printf("tarvik-gen: %zu records, %zu bytes to %s\n", files[part].Records.size(),
                files[part].Bytes.size(), path.string().c_str());
  }
  return 0;
}
