#include "support/silent_ui.h"

#include <cstdio>

namespace tarvik::testing {

std::string SilentUi::ShortDateText(Date date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.Day, date.Month, date.Year);
  return text;
}

}  // namespace tarvik::testing
