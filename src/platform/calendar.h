// Calendar: plain dates, today's local date and day arithmetic.
#pragma once

#include <compare>
#include <string>

namespace tarvik {

struct Date {
  int Year = 2000;
  int Month = 1;  // 1 to 12
  int Day = 1;    // 1 to 31
  auto operator<=>(const Date&) const = default;
};

// Today's date from the computer's clock, in local time.
Date LocalToday();

// The date `days` calendar days after `date` (before it when negative).
Date AddDays(Date date, int days);

// Parses "YYYY-MM-DD"; false when the text is no such date of the calendar.
bool ParseIsoDate(const char* text, Date* date);

// The date as YYYY-MM-DD: 2026-01-05.
std::string IsoDateText(Date date);

}  // namespace tarvik
