// ConvertBytes: one conversion run of bytes held in memory into an in-memory output file,
// as the loads do it (ResetRunCounters, then ConvertBuffer), for tests on whole files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {
struct RunState;
class Ui;
}  // namespace tarvik

namespace tarvik::testing {

struct Converted {
  std::string Output;  // the text of the output file
  int64_t Lines = 0;   // lines counted by the run (LineCounter - 1)
  bool Ok = false;     // ConvertBuffer's status
};

// Converts `bytes`, followed by one zero byte as a load reads them, with `delimiter` and
// `nullText`; what the run shows goes to `ui`. `prepare`, when given, sees the run state
// just before ConvertBuffer starts.
Converted ConvertBytes(const std::vector<uint8_t>& bytes, char delimiter, std::string_view nullText,
                       Ui& ui, const std::function<void(RunState&)>& prepare = {});

// One conversion run set up as a test wants it, for comparing the record loop on one thread
// with the parallel one: everything but the bytes and Jobs has a default.
struct RunSetup {
  char Delimiter = ';';
  std::string NullText = "N";
  int Jobs = 1;
  int ChunkRecords = 0;      // 0: chunks as large as the memory bound allows
  size_t BufferSize = 0;     // the output's buffer; 0: OutputWriter::kBufferSize
  int64_t FailAfterBytes = -1;  // the disk takes this many bytes, then is full; -1: no limit
  bool SingleFile = false;   // single-file mode (progress bar and caption)
  std::string Before;        // what the output file holds before the run
};

// What a user can observe of the run: the output file's text, everything the Ui was told
// in order (the progress bar's position left out: it moves per record on one thread and per
// chunk on several), LineCounter, the status, and the validation report's line.
struct RunOutcome {
  std::string Output;
  std::vector<std::string> Events;
  int32_t LineCounter = 0;
  bool Ok = false;
  std::string Report;
  bool operator==(const RunOutcome&) const = default;
};

RunOutcome ConvertOnce(const std::vector<uint8_t>& bytes, const RunSetup& setup);

}  // namespace tarvik::testing
