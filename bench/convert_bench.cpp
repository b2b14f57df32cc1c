// ConvertBuffer in memory: generated AMA data in DataBuffer, the lines into a MemoryOutput.
// Reports records/s and bytes/s of AMA input for the realistic and the worst-case mix.
//
//   scripts/bench                      (builds the release preset and runs everything)
//   build/release/bench/tarvik_bench --benchmark_filter=Realistic
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "amagen/amagen.h"
#include "export/convert.h"
#include "export/run_state.h"
#include "export/statistics.h"
#include "platform/output_file.h"
#include "support/ama_buffer.h"
#include "support/silent_ui.h"
#include "support/test_run_state.h"

namespace tarvik {
namespace {

// The validation report's observer, keeping only what a report line would need.
class CountingObserver : public ConversionObserver {
 public:
  void ConversionDone(const ConversionStatistics& run) override { records += run.RecordsWalked; }
  int64_t records = 0;
};

// With `reported`, the run gathers the report's figures (tarvik-cli --report).
void BM_ConvertBuffer(benchmark::State& bench, amagen::MixKind mix, bool reported) {
  amagen::Options options;
  options.Records = static_cast<int>(bench.range(0));
  options.Mix = mix;
  const amagen::File file = amagen::Generate(options);

  testing::TestRunState state;
  MemoryOutput files;
  state.Seams.Output = &files;
  state.Settings = {.DestDir = "out/", .Delimiter = ';', .NullText = "NULL"};
  state.Counting.OutputBaseName = "bench";
  testing::LoadBuffer(state.Decoding, file.Bytes);
  testing::SilentUi ui;  // as tarvik-cli's when nobody watches
  CountingObserver observer;
  if (reported) state.Seams.Observer = &observer;

  // The output text keeps its memory from one run to the next, as a file's pages would:
  // the runs measure the conversion, not the growth of a string.
  std::string& text = files.Files["out/bench.txt"];
  text.reserve(file.Bytes.size() * 4);
  int64_t lines = 0;
  for (auto _ : bench) {
    text.clear();
    ResetRunCounters(state);
    Status status = ConvertBuffer(state, ui);
    if (!status.ok()) bench.SkipWithError(status.message().c_str());
    lines = state.Counting.LineCounter - 1;
    benchmark::DoNotOptimize(text.data());
  }
  if (lines != options.Records) bench.SkipWithError("not every record gave its line");
  bench.SetBytesProcessed(bench.iterations() * static_cast<int64_t>(file.Bytes.size()));
  bench.counters["records/s"] = benchmark::Counter(
      static_cast<double>(bench.iterations()) * static_cast<double>(lines),
      benchmark::Counter::kIsRate);
  bench.counters["out_bytes/record"] =
      static_cast<double>(text.size()) / static_cast<double>(lines);
}

BENCHMARK_CAPTURE(BM_ConvertBuffer, Realistic, amagen::MixKind::kRealistic, false)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertBuffer, RealisticReported, amagen::MixKind::kRealistic, true)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertBuffer, Worst, amagen::MixKind::kWorst, false)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik
