// Figures of one conversion run, gathered by the run itself while it decodes and writes, for
// the validation report. Nothing is gathered unless an observer asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

// A byte where an element identifier was expected that is none (the box "Ошибка!...").
struct UnknownElement {
  int64_t RecordStart = 0;  // offset of the record's head
  int64_t Position = 0;     // offset of the byte
  uint8_t Id = 0;           // the byte itself
};

// The unknown identifiers listed one by one in a run's figures; the rest are only counted,
// so that the figures of a badly damaged file stay small (random bytes give one every 30
// bytes or so).
inline constexpr size_t kListedUnknownElements = 1000;

struct ConversionStatistics {
  std::string SourcePath;     // the AMA file in DataBuffer, as the load named it (UTF-8)
  int64_t SourceSize = 0;     // DataSize
  std::string OutputPath;     // the output file the run appended to
  int64_t RecordsWalked = 0;  // record heads decoded
  int64_t LinesWritten = 0;   // lines whole in the output file
  std::vector<UnknownElement> UnknownElements;  // the first kListedUnknownElements
  int64_t UnknownElementCount = 0;              // all of them
  int64_t ChecksumMismatches = 0;  // records whose element 116 sum did not match
  int64_t TrailingBytes = 0;       // bytes after the last record, too few for a head
  bool LineFailed = false;         // the output refused a line
  bool Skipped = false;            // not converted: the ledger shows it converted into OutputPath
  std::string Error;               // the output could not be opened or closed, or the file not read
  // (then OutputPath is empty); else empty
};

// Receives the figures of every conversion run when the run ends, also when it ended with an
// error.
class ConversionObserver {
 public:
  virtual ~ConversionObserver() = default;
  virtual void ConversionDone(const ConversionStatistics& run) = 0;
};

}  // namespace tarvik
