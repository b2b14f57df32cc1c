#include "export/run_state.h"

#include <cstdlib>
#include <string>

#include "platform/output_file.h"

namespace tarvik {

RunSeams::RunSeams() : Output(&FileSystemOutput()), OutputBufferSize(OutputWriter::kBufferSize) {
  if (const char* jobs = std::getenv("TARVIK_JOBS")) ParseJobs(jobs, &Jobs, &ChunkRecords);
}

bool ParseJobs(std::string_view text, int* jobs, int* chunkRecords) {
  auto number = [](std::string_view digits, int* value) {
    if (digits.empty() || digits.size() > 4) return false;
    int n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n < 1) return false;
    *value = n;
    return true;
  };
  const size_t slash = text.find('/');
  int n = 0;
  int r = 0;
  if (!number(text.substr(0, slash), &n)) return false;
  if (slash != std::string_view::npos && !number(text.substr(slash + 1), &r)) return false;
  *jobs = n;
  if (slash != std::string_view::npos) *chunkRecords = r;
  return true;
}

}  // namespace tarvik
