// How much the open window costs a conversion: the same loads run with the main window shown
// (its QtUi pumping events and driving the progress bar) and with a Ui that does nothing, as
// tarvik-cli's does when standard error is no terminal. Runs alternate; medians are printed.
//
//   window_convert_bench FILE.ama RUNS [window|plain]
// (bench/window-vs-cli builds, generates and runs it). With "window" or "plain" only that
// kind runs, for counting its cycles with perf stat.
#include <sys/resource.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "export/run_state.h"
#include "gui/Sorvel.h"
#include "gui/qt_ui.h"
#include "load/single_load.h"
#include "support/silent_ui.h"

namespace {

// The silent Ui, answering the open-file dialog with the file; errors still show.
class NullUi : public tarvik::testing::SilentUi {
 public:
  explicit NullUi(std::string file) { File = std::move(file); }
  void ShowError(std::string_view text) override {
    std::fprintf(stderr, "error: %.*s\n", static_cast<int>(text.size()), text.data());
  }
};

// CPU seconds of this process so far: unlike the wall clock, it does not count the time that
// other programs of a busy machine take the core away.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: window_convert_bench FILE.ama RUNS [window|plain]\n");
    return 2;
  }
  const std::string input = argv[1];
  const int runs = std::max(1, std::atoi(argv[2]));
  const std::string only = argc == 4 ? argv[3] : "";
  QTemporaryDir work;
  const std::string dir = QFile::encodeName(work.path()).toStdString() + "/";

  tarvik::RunState windowState;
  tarvik::TForm1 form(windowState, {}, dir);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) std::fprintf(stderr, "window not exposed\n");
  form.Ui().SetFileDialog([&](QWidget*) { return QString::fromStdString(input); });
  windowState.Settings.DestDir = dir;
  windowState.Settings.Delimiter = ';';
  windowState.Settings.NullText = "NULL";

  tarvik::RunState plainState;
  plainState.Settings = {.DestDir = dir, .Delimiter = ';', .NullText = "NULL", .ExeDir = dir};
  NullUi nullUi(input);
  // Both convert on as many threads as the window does (the cores this process may use).
  plainState.Threads.Jobs = windowState.Threads.Jobs;
  plainState.Threads.ChunkRecords = windowState.Threads.ChunkRecords;

  const QString output =
      QString::fromStdString(dir) +
      QString::fromStdString(input).section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0) +
      QStringLiteral(".txt");
  std::vector<double> windowTimes, plainTimes, windowCpu, plainCpu;
  int64_t pumps = 0;
  int64_t pumpNanoseconds = 0;
  const auto windowRun = [&] {
    QFile::remove(output);
    const int64_t pumpsBefore = form.Ui().PumpCount();
    const int64_t pumpTimeBefore = form.Ui().PumpNanoseconds();
    QElapsedTimer clock;
    clock.start();
    const double cpu = CpuSeconds();
    form.AmaLoadOne();
    windowCpu.push_back(CpuSeconds() - cpu);
    windowTimes.push_back(double(clock.nsecsElapsed()) / 1e9);
    pumps = form.Ui().PumpCount() - pumpsBefore;
    pumpNanoseconds = form.Ui().PumpNanoseconds() - pumpTimeBefore;
  };
  const auto plainRun = [&] {
    QFile::remove(output);
    QElapsedTimer clock;
    clock.start();
    const double cpu = CpuSeconds();
    tarvik::AmaLoadOne(plainState, nullUi);
    plainCpu.push_back(CpuSeconds() - cpu);
    plainTimes.push_back(double(clock.nsecsElapsed()) / 1e9);
  };
  // Alternating which goes first, so that neither always finds the caches as the other left
  // them.
  for (int run = 0; run < runs; ++run) {
    if (only == "window") {
      windowRun();
      plainTimes.push_back(1);
      plainCpu.push_back(1);
    } else if (only == "plain") {
      plainRun();
      windowTimes.push_back(1);
      windowCpu.push_back(1);
    } else if (run % 2 == 0) {
      windowRun();
      plainRun();
    } else {
      plainRun();
      windowRun();
    }
  }
  QFile::remove(output);
  const double window = Median(windowTimes), plain = Median(plainTimes);
  const double windowBest = *std::min_element(windowTimes.begin(), windowTimes.end());
  const double plainBest = *std::min_element(plainTimes.begin(), plainTimes.end());
  std::printf("median: window open %.3f s, no window %.3f s, ratio %.3f\n", window, plain,
              window / plain);
  std::printf("best:   window open %.3f s, no window %.3f s, ratio %.3f (%lld event pumps a run)\n",
              windowBest, plainBest, windowBest / plainBest, static_cast<long long>(pumps));
  std::printf("cpu:    window open %.3f s, no window %.3f s, ratio %.3f (medians)\n",
              Median(windowCpu), Median(plainCpu), Median(windowCpu) / Median(plainCpu));
  std::printf("pumping: %.1f ms of the last window run\n", double(pumpNanoseconds) / 1e6);
  return 0;
}
