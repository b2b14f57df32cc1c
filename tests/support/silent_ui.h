// SilentUi: a Ui that shows nothing and waits for nobody, as tarvik-cli's does when nobody
// watches. Benchmarks and fuzz targets run on it, so that what they measure or check is the
// conversion, not a front end. The date picker, the days spinner and the open-file dialog
// answer from its fields. Fakes that record or check what is shown derive from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace tarvik::testing {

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
  std::optional<std::string> ChooseFile() override { return File; }
  Date StartDate() override { return Start; }
  int DayCount() override { return Days; }
  void SetDayCount(int days) override { Days = days; }
  std::string ShortDateText(Date date) override;  // DD.MM.YYYY

  Date Start{2006, 3, 5};
  int Days = 1;
  // The answer of every open-file dialog; empty: the dialog is cancelled.
  std::optional<std::string> File;
};

}  // namespace tarvik::testing
