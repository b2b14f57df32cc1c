// Fuzz target: ConvertBuffer on arbitrary bytes, into files held in memory.
//
// Input: a settings prefix, then the AMA data.
//   byte 0       Delimiter
//   byte 1       bits 0-2: length of NullText (0-7), taken from the bytes after byte 3;
//                bit 3: a full disk after a number of bytes (bytes 2-3, big-endian, taken
//                modulo the size of the whole output + 1); bit 4: single-file mode;
//                bit 5: the output file already holds a line of an earlier load
//   bytes 2-3    see bit 3
//   byte 4       the output buffer: (byte + 1) times 8 bytes, so that short inputs reach the
//                flushes in the middle of a run as well as the one at the close (the usual
//                size, a megabyte, would make every run allocate and clear that much)
//   byte 1       bits 6-7: the parallel run's chunks hold 1 to 4 records
//
// Checks, for every input: the run ends (a bound on the event calls), the read position
// never moves back, the number of lines equals the number of heads that an independent walk
// of the record chain finds, the messages for bytes that are no element identifier match that
// walk and so do the figures gathered for the validation report, every line has 51 fields of
// the forms the line allows (when the delimiter cannot occur inside a field), a disk that
// fills up leaves exactly the whole lines that fitted, the record walk of the parallel run's
// cut finds the records of that walk, and the parallel record loop writes, shows and counts
// exactly what the loop on one thread does, with and without the full disk.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/layout.h"
#include "decode/record_walk.h"
#include "export/convert.h"
#include "export/export_line.h"
#include "export/parallel_convert.h"
#include "export/report.h"
#include "export/run_state.h"
#include "export/statistics.h"
#include "fuzz_ui.h"
#include "platform/output_file.h"
#include "support/ama_buffer.h"
#include "support/output_text.h"
#include "support/test_run_state.h"

namespace tarvik::fuzzing {
namespace {

constexpr size_t kPrefixSize = 5;
constexpr std::string_view kEarlierLine = "earlier load\r\n";
constexpr std::string_view kOutputPath = "out/05032006_1.txt";
constexpr std::string_view kSingleOutputPath = "out/picked.txt";

struct Settings {
  char delimiter = ',';
  std::string nullText;
  bool diskFills = false;
  uint16_t diskRoom = 0;
  bool singleFile = false;
  bool earlierLine = false;
  size_t bufferSize = 8;
  int chunkRecords = 1;
};

// What the record chain holds, found by walking it apart from the decoder: the heads, and
// the bytes before the end of the data that end a chain without being an identifier.
struct ChainWalk {
  int64_t heads = 0;
  int64_t strayBytes = 0;
  std::vector<tarvik::UnknownElement> strays;
  int64_t end = 0;  // where the walk stopped: the byte after the last record
  int64_t sumMismatches = 0;  // records whose last element 116 does not match its sum
};

ChainWalk WalkChain(const uint8_t* data, int64_t size) {
  auto at = [&](int64_t p) -> int64_t { return p >= 0 && p < size ? data[p] : 0; };
  ChainWalk walk;
  int64_t pos = 0;
  while (pos + layout::kHeadSize <= size) {
    ++walk.heads;
    const int64_t head = pos;
    bool sumMismatch = false;
    const int64_t lengths = at(pos + layout::kHeadDigitLengths);
    const int64_t digits = (lengths >> 5) + (lengths & 0x1F);
    pos += layout::kHeadSize + (digits + 1) / 2;
    for (;;) {
      const int64_t id = at(pos);
      int64_t length = 0;
      if (id == layout::kCalledNumber || id == layout::kNumber109) {
        length = 2 + (at(pos + 1) + 1) / 2;
      } else if (id == layout::kNumber101) {
        length = 3 + (at(pos + 2) + 1) / 2;
      } else if (id == layout::kElement118 || id == layout::kNumber119) {
        length = std::max<int64_t>(at(pos + 1), 1);
      } else {
        length = layout::FixedLength(static_cast<uint8_t>(id));
      }
      if (id == layout::kChecksum) {
        // The words from the head through byte 1 of the element, big-endian, modulo 65536.
        uint32_t sum = 0;
        for (int64_t i = head; i <= pos + 1; ++i)
          sum += static_cast<uint32_t>(at(i) << ((i - head) % 2 == 0 ? 8 : 0));
        const int64_t stored = at(pos + layout::kStoredSumAt) << 8 | at(pos + layout::kStoredSumAt + 1);
        sumMismatch = (sum & 0xFFFF) != stored;
      }
      if (length == 0) {
        if (id != layout::kRecordType && pos < size) {
          ++walk.strayBytes;
          walk.strays.push_back({head, pos, static_cast<uint8_t>(id)});
        }
        break;
      }
      pos += length;
    }
    if (sumMismatch) ++walk.sumMismatches;
  }
  walk.end = pos;
  return walk;
}

// Keeps the figures of the run for the validation report.
class KeepStatistics : public ConversionObserver {
 public:
  void ConversionDone(const ConversionStatistics& run) override {
    ++calls;
    last = run;
  }
  int calls = 0;
  ConversionStatistics last;
};

struct RunResult {
  ConversionStatistics statistics;
  std::string file;
  int32_t lines = 0;  // LineCounter - 1
  int64_t messages = 0;
  std::string lastMessage;
  uint64_t messageHash = 0;
  bool ok = true;
};

// Threads for the parallel runs, kept from one input to the next.
std::shared_ptr<ConversionWorkers> Workers() {
  static const std::shared_ptr<ConversionWorkers> workers = std::make_shared<ConversionWorkers>(3);
  return workers;
}

// One run; with `parallel` on three threads, in chunks of settings.chunkRecords records.
RunResult Convert(const Settings& settings, const uint8_t* data, size_t size,
                  int64_t failAfterBytes, bool parallel) {
  testing::TestRunState state;
  state.Threads.Jobs = 1;
  if (parallel) {
    state.Threads.Workers = Workers();
    state.Threads.Jobs = state.Threads.Workers->Threads();
    state.Threads.ChunkRecords = settings.chunkRecords;
  }
  MemoryOutput files;
  files.FailAfterBytes = failAfterBytes;
  const std::string path(settings.singleFile ? kSingleOutputPath : kOutputPath);
  if (settings.earlierLine) files.Files[path] = kEarlierLine;
  state.Seams.Output = &files;
  state.Settings = {
      .DestDir = "out/", .Delimiter = settings.delimiter, .NullText = settings.nullText};
  state.Counting.OutputBaseName = "05032006_1";
  state.Seams.OutputBufferSize = settings.bufferSize;
  ResetRunCounters(state);
  state.Switches.SingleFileMode = settings.singleFile;
  state.Counting.SingleFileBaseName = "picked";
  testing::LoadBuffer(state.Decoding, std::span<const uint8_t>(data, size));

  KeepStatistics observer;
  state.Seams.Observer = &observer;
  state.Counting.DataPath = "in.ama";
  FuzzUi ui(state, 2 * static_cast<int64_t>(size) + 16);
  Status status = ConvertBuffer(state, ui);
  TARVIK_FUZZ_CHECK(observer.calls == 1);
  TARVIK_FUZZ_CHECK(status.ok());
  TARVIK_FUZZ_CHECK(files.Files.size() == 1 && files.Files.count(path) == 1);
  if (settings.singleFile) {
    TARVIK_FUZZ_CHECK(ui.ProgressMax == 0 && ui.ProgressPosition == 0);
    TARVIK_FUZZ_CHECK(state.Counting.OutputBaseName == "picked");
  }

  RunResult result;
  result.file = files.Files[path];
  if (settings.earlierLine) {
    TARVIK_FUZZ_CHECK(result.file.starts_with(kEarlierLine));
    result.file.erase(0, kEarlierLine.size());
  }
  result.lines = state.Counting.LineCounter - 1;
  result.messages = ui.Messages;
  result.lastMessage = ui.LastMessage;
  result.messageHash = ui.MessageHash;
  result.statistics = observer.last;
  TARVIK_FUZZ_CHECK(result.statistics.LinesWritten == result.lines);
  TARVIK_FUZZ_CHECK(result.statistics.Error.empty());
  TARVIK_FUZZ_CHECK(result.statistics.SourceSize == static_cast<int64_t>(size));
  TARVIK_FUZZ_CHECK(result.statistics.OutputPath == path);
  return result;
}

// The parallel run against the run on one thread: the same file, boxes, counts and figures.
void CheckSameRuns(const RunResult& one, const RunResult& parallel) {
  TARVIK_FUZZ_CHECK(parallel.file == one.file);
  TARVIK_FUZZ_CHECK(parallel.lines == one.lines);
  TARVIK_FUZZ_CHECK(parallel.messages == one.messages);
  TARVIK_FUZZ_CHECK(parallel.messageHash == one.messageHash);
  TARVIK_FUZZ_CHECK(ReportLine(parallel.statistics) == ReportLine(one.statistics));
}

bool IsDecimal(std::string_view field) {
  if (field.empty() || field.size() > 20) return false;
  if (field.size() > 1 && field[0] == '0') return false;
  return std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsBit(std::string_view field) { return field == "0" || field == "1"; }

// The characters that decoded texts hold: digits, "*", "#" and the date and time punctuation.
constexpr std::string_view kTextChars = "0123456789*#-:. ";

bool IsText(std::string_view field) {
  return field.find_first_not_of(kTextChars) == std::string_view::npos;
}

// The forms of the 51 fields: text, decimal, 0/1, decimal or NullText, the checksum status.
enum class Form { kText, kTextOrNull, kDecimal, kBit, kDecimalOrNull, kSumStatus };

Form FieldForm(int field) {  // field numbered from 1
  switch (field) {
    case 3: case 5: case 6: case 14: case 39: return Form::kText;
    case 4: case 8: case 9: return Form::kTextOrNull;
    case 15: case 16: case 17: case 18: return Form::kDecimalOrNull;
    case 7: case 12: case 38: case 40: return Form::kBit;
    case 50: return Form::kSumStatus;
    default: return field >= 25 && field <= 37 ? Form::kBit : Form::kDecimal;
  }
}

// Checks the fields of one line; true when its checksum status (field 50) is "1".
bool CheckLine(std::string_view line, const Settings& settings) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t end = line.find(settings.delimiter, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  TARVIK_FUZZ_CHECK(fields.size() == 51);
  const std::string_view null = settings.nullText;
  for (int i = 1; i <= 51; ++i) {
    const std::string_view f = fields[static_cast<size_t>(i - 1)];
    switch (FieldForm(i)) {
      case Form::kText: TARVIK_FUZZ_CHECK(IsText(f)); break;
      case Form::kTextOrNull: TARVIK_FUZZ_CHECK(f == null || IsText(f)); break;
      case Form::kDecimal: TARVIK_FUZZ_CHECK(IsDecimal(f)); break;
      case Form::kBit: TARVIK_FUZZ_CHECK(IsBit(f)); break;
      case Form::kDecimalOrNull: TARVIK_FUZZ_CHECK(f == null || IsDecimal(f)); break;
      case Form::kSumStatus: TARVIK_FUZZ_CHECK(IsBit(f)); break;
    }
  }
  // Field 11 is a nibble, fields 19 to 24 bytes and words.
  TARVIK_FUZZ_CHECK(fields[10].size() <= 2);
  return fields[49] == "1";
}

}  // namespace
}  // namespace tarvik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
  using namespace tarvik::fuzzing;
  if (inputSize < kPrefixSize) return 0;
  Settings settings;
  settings.delimiter = static_cast<char>(input[0]);
  const uint8_t flags = input[1];
  settings.diskFills = flags & 0x08;
  settings.diskRoom = static_cast<uint16_t>(input[2] << 8 | input[3]);
  settings.singleFile = flags & 0x10;
  settings.earlierLine = flags & 0x20;
  settings.bufferSize = (size_t{input[4]} + 1) * 8;
  settings.chunkRecords = 1 + (flags >> 6);
  size_t nullLength = std::min<size_t>(flags & 0x07, inputSize - kPrefixSize);
  settings.nullText.assign(reinterpret_cast<const char*>(input + kPrefixSize), nullLength);
  const uint8_t* data = input + kPrefixSize + nullLength;
  const size_t size = inputSize - kPrefixSize - nullLength;

  const ChainWalk walk = WalkChain(data, static_cast<int64_t>(size));
  // The walk that cuts a parallel run into chunks finds the same records.
  int64_t heads = 0;
  int64_t end = 0;
  for (int64_t pos = 0; pos + tarvik::layout::kHeadSize <= static_cast<int64_t>(size); ++heads) {
    pos = end = tarvik::WalkRecord(data, static_cast<int64_t>(size), pos);
  }
  TARVIK_FUZZ_CHECK(heads == walk.heads && end == walk.end);

  const RunResult full = Convert(settings, data, size, -1, false);
  CheckSameRuns(full, Convert(settings, data, size, -1, true));
  TARVIK_FUZZ_CHECK(full.lines == walk.heads);
  TARVIK_FUZZ_CHECK(full.messages == walk.strayBytes);
  TARVIK_FUZZ_CHECK(full.file.empty() || full.file.ends_with("\r\n"));
  // The validation report's figures.
  const tarvik::ConversionStatistics& figures = full.statistics;
  TARVIK_FUZZ_CHECK(figures.RecordsWalked == walk.heads);
  TARVIK_FUZZ_CHECK(!figures.LineFailed);
  TARVIK_FUZZ_CHECK(figures.UnknownElementCount == static_cast<int64_t>(walk.strays.size()));
  TARVIK_FUZZ_CHECK(figures.UnknownElements.size() ==
                    std::min(walk.strays.size(), tarvik::kListedUnknownElements));
  for (size_t i = 0; i < walk.strays.size() && i < figures.UnknownElements.size(); ++i) {
    TARVIK_FUZZ_CHECK(figures.UnknownElements[i].RecordStart == walk.strays[i].RecordStart);
    TARVIK_FUZZ_CHECK(figures.UnknownElements[i].Position == walk.strays[i].Position);
    TARVIK_FUZZ_CHECK(figures.UnknownElements[i].Id == walk.strays[i].Id);
  }
  TARVIK_FUZZ_CHECK(figures.ChecksumMismatches == walk.sumMismatches);
  // Bytes behind the last record: none when it reached the end of the data or beyond.
  TARVIK_FUZZ_CHECK(figures.TrailingBytes == std::max<int64_t>(0, static_cast<int64_t>(size) - walk.end));

  auto holds = [](std::string_view text, char c) { return text.find(c) != std::string_view::npos; };
  const bool linesSplit = !holds(settings.nullText, '\r') && !holds(settings.nullText, '\n') &&
                          settings.delimiter != '\r' && settings.delimiter != '\n';
  if (linesSplit) TARVIK_FUZZ_CHECK(tarvik::testing::CountLines(full.file) == walk.heads);
  const bool fieldsSplit = linesSplit && !holds(settings.nullText, settings.delimiter) &&
                           !holds(kTextChars, settings.delimiter) && settings.delimiter != '\0';
  if (fieldsSplit) {
    int64_t mismatches = 0;
    for (const std::string& line : tarvik::testing::SplitLines(full.file))
      if (CheckLine(line, settings)) ++mismatches;
    TARVIK_FUZZ_CHECK(mismatches == walk.sumMismatches);
  }

  if (settings.diskFills && linesSplit) {
    // The disk takes `room` bytes of this run and refuses the rest: the file keeps the whole
    // lines among them, the count holds only those, and the failure box says so once.
    const int64_t room = settings.diskRoom % static_cast<int64_t>(full.file.size() + 1);
    const RunResult cut = Convert(settings, data, size, room, false);
    CheckSameRuns(cut, Convert(settings, data, size, room, true));
    const std::string kept = tarvik::testing::WholeLinesWithin(full.file, room);
    TARVIK_FUZZ_CHECK(cut.file == kept);
    TARVIK_FUZZ_CHECK(cut.lines == tarvik::testing::CountLines(kept));
    const bool refused = room < static_cast<int64_t>(full.file.size());
    // A write refused in the middle of the run ends it: fewer records, fewer of their boxes.
    if (refused) {
      TARVIK_FUZZ_CHECK(cut.messages >= 1 && cut.messages <= walk.strayBytes + 1);
    TARVIK_FUZZ_CHECK(cut.statistics.LineFailed);
    } else {
      TARVIK_FUZZ_CHECK(cut.messages == walk.strayBytes);
      TARVIK_FUZZ_CHECK(!cut.statistics.LineFailed);
    }
    if (refused) {
      TARVIK_FUZZ_CHECK(cut.lastMessage == tarvik::WriteFailureMessage(cut.lines));
    }
  }
  return 0;
}
