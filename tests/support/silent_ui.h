// SilentUi: the core's silent Ui (platform/silent_ui.h), which shows nothing and waits for
// nobody, as tarvik-cli's does when nobody watches, with the date picker, the days spinner and
// the open-file dialog answering from its fields and dates written DD.MM.YYYY. Benchmarks and
// fuzz targets run on it, so that what they measure or check is the conversion, not a front
// end. Fakes that record or check what is shown derive from it.
#pragma once

#include <optional>
#include <string>

#include "platform/silent_ui.h"

namespace tarvik::testing {

class SilentUi : public tarvik::SilentUi {
 public:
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
