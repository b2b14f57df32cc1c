// amagen: our own generator of AMA test files. It builds call records as plain values (a
// model that knows every byte it will write), serialises them with the constants of
// decode/layout.h, damages the bytes on request, and tells, from its own values alone, the
// 51 fields that the export line must show for each well-formed record (the oracle).
// Everything is deterministic by seed on every platform: one splitmix64 generator, no
// standard distributions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace amagen {

// splitmix64: the one source of chance; the same seed gives the same stream everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  uint32_t Below(uint32_t n);   // 0 to n - 1; REQUIRES: n > 0
  int Between(int lo, int hi);  // lo to hi, both included; REQUIRES: lo <= hi
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  uint8_t Byte() { return static_cast<uint8_t>(Next() >> 56); }

 private:
  uint64_t state_;
};

// A digit string as stored: one nibble per digit (0-9 the digits, 11 "*", 12 "#", 10 and
// 13-15 no character) and, for an odd count, the low nibble of its last byte.
struct Digits {
  std::vector<uint8_t> Nibbles;
  uint8_t Pad = 0x0F;
};

// The 16-byte head of a call record and the calling number behind it.
struct RecordHead {
  uint8_t Type = 200;
  std::optional<uint16_t> Length;  // empty: the record's own size in bytes
  uint32_t RecordIndex = 0;
  uint32_t CallId = 0;
  uint8_t Flags11 = 0;  // bytes 11 to 13, whole (only bits 0 and 1 of byte 13 are read)
  uint8_t Flags12 = 0;
  uint8_t Flags13 = 0;
  uint8_t Byte14 = 0;          // the high nibble is read, the low one is not
  uint8_t AreaCodeLength = 0;  // 0 to 7
  uint8_t NumberLength = 0;    // 0 to 31
  Digits CallingNumber;        // AreaCodeLength + NumberLength nibbles
};

// One element of a record's chain (100 to 123) or a service record (210 to 212). Only the
// fields of its kind are used; the bytes that no field sets come from Background.
struct Element {
  uint8_t Id = 0;
  Digits Number;         // 100, 101, 109, 119
  uint8_t FlagByte = 0;  // 101: byte 1; 102, 103: byte 8 (bit 0 is the flag)
  // 102, 103: year - 2000, month, day, hour, minute, second, fraction.
  // 210 to 212: the first date-time in [0] to [5] (year - 2000 first).
  std::array<uint8_t, 7> Time{};
  std::array<uint8_t, 6> Time2{};  // 210, 211: the second date-time
  uint32_t Value = 0;   // 104 (24-bit), 115, 117 (bytes 2-5), 210 (byte 15), 211 (bytes 15-18)
  uint32_t Value6 = 0;  // 117 (bytes 6-9)
  uint8_t Byte1 = 0;    // 105 to 108, 110, 111, 112 (cause index), 116, 117
  uint8_t Byte2 = 0;    // 105, 108
  uint16_t Word1 = 0;   // 113, 114
  uint16_t Word3 = 0;
  uint8_t Byte5 = 0;
  uint16_t Word6 = 0;
  uint8_t Byte8 = 0;
  uint16_t Word2 = 0;               // 121
  uint8_t Length = 0;               // 118, 119: the length byte (the element's whole size)
  uint16_t SumError = 0;            // 116: 0 stores the right sum; otherwise it is added to the sum
  std::vector<uint8_t> Background;  // by offset in the element; missing bytes are 0
};

struct Record {
  RecordHead Head;
  std::vector<Element> Elements;
};

enum class MixKind {
  kRealistic,  // 8-digit calling number; 100, 102, 103, 112, 113, 115, 116, 121; ~70 bytes
  kWorst,      // every kind in every record, digit strings up to 255, any byte values
  kEvery,      // each kind at least once per file, service records among elements, repeats
};

enum class DamageKind {
  kNone,
  kUnknownId,  // a byte outside the element table where an identifier is read
  kZeroBytes,  // a run of zero bytes where an identifier is read
  kCutRecord,  // a record cut off in the middle, and the file ending inside its last record
  kShortTail,  // 1 to 15 bytes behind the last record, too few for a head (the first is 200)
};

struct Options {
  uint64_t Seed = 1;
  int Records = 100;
  MixKind Mix = MixKind::kRealistic;
  DamageKind Damage = DamageKind::kNone;
  int Year = 2026;  // the day on which the realistic calls start
  int Month = 1;
  int Day = 5;
  uint32_t FirstIndex = 1;  // RecordIndex of the first record; one more per record
};

// A generated file: its well-formed records and its bytes, damage included.
struct File {
  std::vector<Record> Records;
  std::vector<uint8_t> Bytes;
};

// The records of `options.Mix`, deterministic by Seed (Damage is not used here).
std::vector<Record> GenerateRecords(const Options& options);

// Serialises `records` in order and applies `damage`, chosen by `seed`.
File MakeFile(std::vector<Record> records, DamageKind damage, uint64_t seed);

// GenerateRecords, then MakeFile with the options' damage and seed.
File Generate(const Options& options);

// `records` spread in order over `parts` files, as evenly as can be (the first files take
// one more when the count does not divide); file k (from 0) is MakeFile with seed + k.
std::vector<File> SplitIntoFiles(std::vector<Record> records, int parts, DamageKind damage,
                                 uint64_t seed);

// Appends the bytes of one record to `out`; element 116 stores the sum of the record's bytes
// as written, plus its SumError. REQUIRES: the lengths in the model fit their fields.
void AppendRecord(const Record& record, std::vector<uint8_t>* out);

// The record checksum of the format over `size` bytes: big-endian 16-bit words from the
// first byte, an odd last byte as the high byte of a final word, added modulo 65536.
uint16_t WordSum(const uint8_t* bytes, size_t size);

// The oracle: the 51 fields of the line of a well-formed record, from the model's values.
std::vector<std::string> ExpectedFields(const Record& record, std::string_view nullText);
// The line itself: fields joined by `delimiter`, ended with CR LF.
std::string ExpectedLine(const Record& record, char delimiter, std::string_view nullText);
// The whole output of a file whose damage is kNone or kShortTail.
std::string ExpectedOutput(const File& file, char delimiter, std::string_view nullText);

// Names used on the command line: realistic, worst, every; none, unknown-id, zero-bytes,
// cut-record, short-tail.
std::optional<MixKind> ParseMix(std::string_view name);
std::optional<DamageKind> ParseDamage(std::string_view name);
std::string_view MixName(MixKind mix);
std::string_view DamageName(DamageKind damage);

}  // namespace amagen
