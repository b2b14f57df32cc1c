// SilentUi: the core's one Ui that shows nothing.
//
// It stands apart from ui.h on purpose: where the compiler sees a class with inline overrides
// of Ui, it checks a call through Ui against them before it makes the call (speculative
// devirtualisation), which in the record loop of convert.cpp cost 9 instructions a record for
// every front end. Only the files that use it include it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace tarvik {

// A Ui that shows nothing and waits for nobody: the workers of a parallel conversion decode
// with it (the writer shows a record's box in its turn, and no window is driven from another
// thread), and tests/support's SilentUi, on which benchmarks and fuzz targets run, adds
// answers to the dialogs. Its own dialog is cancelled; its date picker and days spinner give
// an empty date and one day.
class SilentUi : public Ui {
 public:
  void ProcessPendingEvents() override {}
  void ShowMessage(std::string_view) override {}
  void ShowError(std::string_view) override {}
  void SetCaption(std::string_view) override {}
  void SetProgressMin(int64_t) override {}
  void SetProgressMax(int64_t) override {}
  void SetProgressPosition(int64_t) override {}
  void SetBusyCursor(bool) override {}
  std::optional<std::string> ChooseFile() override { return std::nullopt; }
  Date StartDate() override { return {}; }
  int DayCount() override { return 1; }
  void SetDayCount(int) override {}
  std::string ShortDateText(Date) override { return {}; }
};

}  // namespace tarvik
