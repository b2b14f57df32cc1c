// ParseIsoDate, which reads the --date of tarvik-cli and of tarvik-gen: exactly YYYY-MM-DD, and
// only a day that the calendar has; IsoDateText, which writes it.
#include "platform/calendar.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

TEST(ParseIsoDateTest, ExactlyADayOfTheCalendar) {
  struct Case {
    const char* text;
    bool ok;
    Date date;  // when ok
  };
  const Case cases[] = {
      {"2006-03-05", true, {2006, 3, 5}},
      {"1999-12-31", true, {1999, 12, 31}},
      {"2026-01-01", true, {2026, 1, 1}},
      {"2004-02-29", true, {2004, 2, 29}},  // a leap year
      {"2000-02-29", true, {2000, 2, 29}},  // divisible by 400
      {"2006-04-30", true, {2006, 4, 30}},
      {"9999-12-31", true, {9999, 12, 31}},
      // Days the calendar lacks.
      {"2006-02-29", false, {}},
      {"1900-02-29", false, {}},  // divisible by 100, not by 400
      {"2006-04-31", false, {}},
      {"2006-12-32", false, {}},
      {"2006-12-00", false, {}},
      {"2006-00-10", false, {}},
      {"2006-13-01", false, {}},
      // Not YYYY-MM-DD.
      {"", false, {}},
      {"20060305", false, {}},
      {"2006/03/05", false, {}},
      {"2006-3-05", false, {}},
      {"2006-03-5", false, {}},
      {"2006-03-0", false, {}},
      {"06-03-05", false, {}},
      {"02006-03-05", false, {}},
      {"+006-03-05", false, {}},
      {"-006-03-05", false, {}},
      {" 2006-03-05", false, {}},
      {"2006-03-05 ", false, {}},
      {"2006-03-05\n", false, {}},
      {"2006-03-05x", false, {}},
      {"2006--3-05", false, {}},
      {"2006-+3-05", false, {}},
      {"2006-03- 5", false, {}},
      {"yyyy-mm-dd", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    Date date{1, 2, 3};
    ASSERT_EQ(ParseIsoDate(c.text, &date), c.ok);
    if (c.ok) {
      EXPECT_EQ(date, c.date);
      // IsoDateText writes what ParseIsoDate reads (the day of the console's messages and of
      // the days-done file): the zeros of a short month or day included.
      EXPECT_EQ(IsoDateText(date), c.text);
    }
  }
}

}  // namespace
}  // namespace tarvik
