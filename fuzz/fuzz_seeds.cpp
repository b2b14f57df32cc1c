// Writes the seed corpus of every fuzz target into FOLDER/<target>/, from our generator's
// files and from settings files and command lines of the kinds the program meets.
//   fuzz_seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "amagen/amagen.h"
#include "app/settings.h"

namespace {

void WriteSeed(const std::filesystem::path& folder, const std::string& name,
               const std::string& bytes) {
  std::filesystem::create_directories(folder);
  std::FILE* f = std::fopen((folder / name).string().c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The settings prefix of convert_fuzz: delimiter, flags (NULL text length, full disk,
// single-file mode, an earlier line), the disk's room, then the NULL text.
struct Prefix {
  char delimiter;
  uint8_t flags;
  uint16_t room;
  uint8_t buffer;        // the output buffer is (buffer + 1) times 8 bytes
  std::string nullText;  // flags & 7 bytes
};

void WriteConvertSeeds(const std::filesystem::path& folder) {
  const Prefix prefixes[] = {
      {';', 0x01, 0, 255, "N"},
      {'\t', 0x00, 0, 32, ""},
      {',', 0x0C, 300, 255, "NULL"},   // the disk fills up after 300 bytes
      {',', 0x0C, 700, 40, "NULL"},    // ... after 700, with flushes before
      {'|', 0x30, 0, 16, ""},          // single-file mode, an earlier line in the file
      {'0', 0x02, 0, 100, "0;"},       // a delimiter that fields hold
  };
  const amagen::MixKind mixes[] = {amagen::MixKind::kRealistic, amagen::MixKind::kWorst,
                                   amagen::MixKind::kEvery};
  const amagen::DamageKind damages[] = {
      amagen::DamageKind::kNone, amagen::DamageKind::kUnknownId, amagen::DamageKind::kZeroBytes,
      amagen::DamageKind::kCutRecord, amagen::DamageKind::kShortTail};
  int n = 0;
  for (amagen::MixKind mix : mixes) {
    for (amagen::DamageKind damage : damages) {
      for (uint64_t seed = 1; seed <= 2; ++seed) {
        amagen::Options o;
        o.Seed = seed * 7 + static_cast<uint64_t>(n);
        o.Mix = mix;
        o.Damage = damage;
        o.Records = mix == amagen::MixKind::kWorst ? 3 : 6;
        const amagen::File file = amagen::Generate(o);
        const Prefix& p = prefixes[n % std::size(prefixes)];
        std::string bytes;
        bytes += p.delimiter;
        bytes += static_cast<char>(p.flags);
        bytes += static_cast<char>(p.room >> 8);
        bytes += static_cast<char>(p.room & 0xFF);
        bytes += static_cast<char>(p.buffer);
        bytes += p.nullText;
        bytes.append(file.Bytes.begin(), file.Bytes.end());
        WriteSeed(folder, std::string(amagen::MixName(mix)) + "-" +
                              std::string(amagen::DamageName(damage)) + "-" +
                              std::to_string(seed),
                  bytes);
        ++n;
      }
    }
  }
}

void WriteSettingsSeeds(const std::filesystem::path& folder) {
  tarvik::SettingsGrid grid = tarvik::DefaultSettings("/opt/tarvik/");
  std::string text;
  for (const std::string& line : grid.Lines) text += line + "\r\n";
  WriteSeed(folder, "defaults", text);
  grid.SetValueText(tarvik::kDelimiterRow, "t");
  grid.SetValueText(tarvik::kNullTextRow, "NULL");
  grid.Lines.push_back("an extra line=kept");
  std::string lf;
  for (const std::string& line : grid.Lines) lf += line + "\n";
  WriteSeed(folder, "tab-null-extra-lf", lf);
  WriteSeed(folder, "lone-cr", "a=/ama/\rb=\rc=;;\rd=");
  WriteSeed(folder, "two-lines", "=\\\\server\\ama\\\r\n=D:\\out\\");
  WriteSeed(folder, "zero-byte", std::string("a=x\r\nb=y\0c=z\r\n", 14));
  WriteSeed(folder, "no-equals", "T:\\transfer\\\r\n\r\n\r\n\r\n");
  tarvik::SettingsGrid utf8 = tarvik::DefaultSettings("/home/jos\xC3\xA9/tarvik/");  // José
  WriteSeed(folder, "utf8-bom", tarvik::SettingsFileText(utf8));
}

void WriteCommandLineSeeds(const std::filesystem::path& folder) {
  auto join = [](const std::vector<std::string>& args) {
    std::string bytes;
    for (size_t i = 0; i < args.size(); ++i) bytes += (i ? std::string(1, '\0') : "") + args[i];
    return bytes;
  };
  WriteSeed(folder, "scheduled", join({"-s", "/ama/", "-d", "/out/", "-e", "-x"}));
  WriteSeed(folder, "all-files", join({"-F", "-N", "Daily", "-x"}));
  WriteSeed(folder, "value-is-switch", join({"-s", "-x", "-n"}));
  WriteSeed(folder, "cli-options", join({"--date", "2006-03-05", "--days=3", "--settings",
                                         "s.ini", "-e"}));
  WriteSeed(folder, "cli-file", join({"--file=a.b.ama", "--version", "x"}));
}

void WriteMaskSeeds(const std::filesystem::path& folder) {
  auto seed = [&](const std::string& name, const std::string& mask, const std::string& file) {
    WriteSeed(folder, name, std::string(1, static_cast<char>(mask.size())) + mask + file);
  };
  seed("day", "*20060305*.ama", "exchange_20060305_01.AMA");
  seed("all", "*.ama", "a.b.ama");
  seed("no-match", "*20060305*.ama", "20060305.ama.txt");
  seed("question", "?x*", "ax");
}

void WriteBatchSeeds(const std::filesystem::path& folder) {
  WriteSeed(folder, "day", std::string("\0", 1) + "a_20060305_1.ama\nB20060305.AMA\n20060306.ama");
  WriteSeed(folder, "all", "\x01x.ama\ny.AMA\nz.txt\n.ama");
  WriteSeed(folder, "none", std::string("\0", 1) + "20060305.ama.txt\n20060305\nama");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  WriteConvertSeeds(root / "convert_fuzz");
  WriteSettingsSeeds(root / "settings_fuzz");
  WriteCommandLineSeeds(root / "command_line_fuzz");
  WriteMaskSeeds(root / "mask_fuzz");
  WriteBatchSeeds(root / "batch_fuzz");
  return 0;
}
