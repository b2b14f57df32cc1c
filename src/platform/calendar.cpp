#include "platform/calendar.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tarvik {

Date LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

Date AddDays(Date date, int days) {
  using namespace std::chrono;
  sys_days d = year_month_day{year{date.Year}, month{static_cast<unsigned>(date.Month)},
                              day{static_cast<unsigned>(date.Day)}};
  year_month_day r{d + std::chrono::days{days}};
  return Date{static_cast<int>(r.year()), static_cast<int>(static_cast<unsigned>(r.month())),
              static_cast<int>(static_cast<unsigned>(r.day()))};
}

bool ParseIsoDate(const char* text, Date* date) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (std::sscanf(text, "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  // Exactly YYYY-MM-DD: ten characters, digits where digits belong.
  for (int i = 0; i < 10; ++i) {
    char c = text[i];
    bool digit = c >= '0' && c <= '9';
    if ((i == 4 || i == 7) ? c != '-' : !digit) return false;
  }
  using namespace std::chrono;
  year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok()) return false;
  *date = Date{y, m, d};
  return true;
}

std::string IsoDateText(Date date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
  return text;
}

}  // namespace tarvik
