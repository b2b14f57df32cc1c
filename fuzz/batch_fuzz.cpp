// Fuzz target: the batch load of one day over a real folder whose file names come from the
// input (the AMA folder is filled by others, over the network).
//
// Input: byte 0 bit 0 is the all-files switch; the rest is file names, one a line ("\n"),
// at most 16 (names with "/" or a zero byte, "." and "..", and repeats are left out). Each
// file holds one record whose index is its place in that list. Checks, for every input:
// exactly the files whose names match the day's mask ("*20060305*.ama", letter case aside;
// "*.ama" with the switch) are converted, each once; the day without such files is reported
// as not found; no other box is shown; and the same day loaded with its files in flight on
// three threads gives the same outputs, boxes and count.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "export/parallel_convert.h"
#include "export/run_state.h"
#include "fuzz_ui.h"
#include "load/batch_load.h"
#include "platform/output_file.h"
#include "support/ama_records.h"
#include "support/output_text.h"
#include "support/test_run_state.h"

namespace tarvik::fuzzing {
namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// The day's mask, said another way: the name ends in ".ama" and holds the day's date before
// that ending.
bool IsDayFile(const std::string& name, bool allFiles) {
  const std::string n = Lower(name);
  if (n.size() < 4 || n.compare(n.size() - 4, 4, ".ama") != 0) return false;
  return allFiles || n.substr(0, n.size() - 4).find("20060305") != std::string::npos;
}

}  // namespace
}  // namespace tarvik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  using namespace tarvik;
  using namespace tarvik::fuzzing;
  if (size == 0) return 0;
  static const std::filesystem::path scratch = ScratchPath("tarvik-batch-fuzz");

  const bool allFiles = input[0] & 1;
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::string name;
  auto take = [&] {
    if (!name.empty() && name != "." && name != ".." && name.size() <= 200 &&
        name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
        names.size() < 16 && seen.insert(name).second)
      names.push_back(name);
    name.clear();
  };
  for (size_t i = 1; i < size; ++i) {
    if (input[i] == '\n') {
      take();
    } else {
      name += static_cast<char>(input[i]);
    }
  }
  take();

  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  std::filesystem::create_directories(scratch);
  std::multiset<std::string> expected;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string path = (scratch / names[i]).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    TARVIK_FUZZ_CHECK(f != nullptr);
    const std::string record = testing::HeadOnlyRecords(1, static_cast<uint32_t>(i));
    std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
    if (IsDayFile(names[i], allFiles)) expected.insert(std::to_string(i));
  }

  // The threads of the runs on several, kept from one input to the next.
  static const std::shared_ptr<ConversionWorkers> workers = std::make_shared<ConversionWorkers>(3);
  struct Load {
    MemoryOutput Files;
    LoadResult Result;
    int64_t Messages = 0;
    uint64_t MessageHash = 0;
    std::string LastMessage;
  };
  auto load = [&](int jobs, Load* out) {
    testing::TestRunState state;
    state.Seams.Output = &out->Files;
    state.Threads.Jobs = jobs;
    state.Threads.ChunkRecords = jobs > 1 ? 1 : 0;
    if (jobs > 1) state.Threads.Workers = workers;
    state.Settings = {.AmaDir = scratch.string() + "/", .DestDir = "out/"};
    state.Switches.AllFilesMode = allFiles;
    state.Seams.Today = [] { return Date{2006, 3, 7}; };
    FuzzUi ui(state, 1 << 20);
    ui.CheckForward = false;
    out->Result = AmaLoadAll(state, ui);
    out->Messages = ui.Messages;
    out->MessageHash = ui.MessageHash;
    out->LastMessage = ui.LastMessage;
  };
  Load one;
  load(1, &one);
  const LoadResult& result = one.Result;
  const MemoryOutput& files = one.Files;
  TARVIK_FUZZ_CHECK(result.Started && result.Error.ok());
  TARVIK_FUZZ_CHECK(result.LinesWritten == static_cast<int64_t>(expected.size()));

  std::multiset<std::string> got;
  for (const auto& [path, text] : files.Files) {
    const std::vector<std::string> lines = testing::SplitLines(text);
    TARVIK_FUZZ_CHECK(testing::CountLines(text) == static_cast<int64_t>(lines.size()));
    for (const std::string& line : lines) got.insert(line.substr(0, line.find(',')));
  }
  TARVIK_FUZZ_CHECK(got == expected);
  if (expected.empty()) {
    TARVIK_FUZZ_CHECK(one.Messages == 1 && one.LastMessage == NotFoundMessage("05.03.2006"));
  } else {
    TARVIK_FUZZ_CHECK(one.Messages == 0);
    TARVIK_FUZZ_CHECK(files.Files.size() == 1);
    TARVIK_FUZZ_CHECK(files.Files.begin()->first ==
                      (allFiles ? "out/07032006.txt" : "out/05032006_1.txt"));
  }

  Load several;
  load(3, &several);
  TARVIK_FUZZ_CHECK(several.Files.Files == files.Files);
  TARVIK_FUZZ_CHECK(several.Result.LinesWritten == result.LinesWritten);
  TARVIK_FUZZ_CHECK(several.Messages == one.Messages && several.MessageHash == one.MessageHash);
  return 0;
}
